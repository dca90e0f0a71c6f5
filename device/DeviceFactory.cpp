/*
 * Fills a DeviceSetup from the device argument: a null or empty one selects the system's backend
 * and watcher, and the sim: prefix selects a simulator loaded with a file's bytes. The simulator
 * branch reads its environment settings and the file before it puts anything into the setup, so a
 * failure there leaves the setup in its default state.
 */
#include "device/DeviceFactory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/FileSystem.h"

namespace vt {

namespace {

constexpr const char* kSimPrefix = "sim:";

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error)
{
    std::string reason;
    std::FILE* file = OpenFileForReading(path, reason);
    if (file == nullptr) {
        error = "Cannot open \"" + path + "\": " + reason + ".";
        return false;
    }
    bytes.clear();
    std::uint8_t chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    const bool failed = std::ferror(file) != 0;
    // fclose may change errno, so the reason for a failed read is kept first.
    const int saved = errno;
    std::fclose(file);
    if (failed) {
        error = "Cannot read \"" + path + "\": " + ErrnoText(saved) + ".";
        return false;
    }
    return true;
}

}  // namespace

bool MakeDeviceSetup(const char* device, DeviceSetup& setup, std::string& error)
{
    setup = DeviceSetup{};
    if (device == nullptr || *device == '\0') {
        // Subscribe before the link enumerates, so that no arrival falls
        // between the search and the subscription.
        setup.watcher = MakeSystemDeviceWatcher();
        setup.backend = MakeSystemHidBackend();
        if (!setup.backend) {
            // A failed setup must not keep a subscription when there is no backend to go with it.
            setup.watcher.reset();
            error = "This build has no access to HID devices.";
            return false;
        }
        return true;
    }
    if (std::strncmp(device, kSimPrefix, std::strlen(kSimPrefix)) == 0) {
        const std::string path = device + std::strlen(kSimPrefix);
        if (path.empty()) {
            error = "The simulated timer needs a stream file: sim:FILE.";
            return false;
        }
        std::chrono::milliseconds pace, latency;
        if (!PaceFromEnvironment(pace, error) || !LatencyFromEnvironment(latency, error))
            return false;
        std::vector<std::uint8_t> stream;
        if (!ReadWholeFile(path, stream, error))
            return false;
        auto simulator = std::make_unique<SimulatedTimer>();
        simulator->SetStream(std::move(stream));
        simulator->SetPace(pace);
        simulator->SetLatency(latency);
        setup.watcher = simulator->MakeWatcher();
        // The plain pointer is taken before the move below, which leaves the local one null. It
        // owns nothing and is good only while the backend, the same object, is kept alive by its
        // shared owners.
        setup.simulator = simulator.get();
        setup.backend = std::move(simulator);
        return true;
    }
    error = std::string("Unknown device \"") + device + "\": give sim:FILE for the simulated timer, or nothing for the real one.";
    return false;
}

}  // namespace vt
