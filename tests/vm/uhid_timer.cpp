// A timer made in user space through the kernel's uhid driver, for the tests
// that run the real HID path (hidapi over hidraw, the udev monitor, the udev
// rule) in a virtual machine. It answers every input-report request as the
// timer does: report 0xFE, the count of stream bytes that follow, then up to
// 126 of them, and empty reports once the stream is sent.
//
//   uhid_timer [OPTIONS] FILE      FILE: a record file (its runs as the timer
//                                  sends them) or a stream as `vtd stream`
//                                  writes it
//   --pace MS          empty reports for MS ms after each run
//   --latency MS       each reply waits MS ms
//   --unplug-after N   the timer goes (UHID_DESTROY) once N bytes are sent
//   --fail-after N     every request after N bytes is answered with an error
//   --silent-after N   every request after N bytes goes unanswered (the
//                      kernel gives up after 5 s)
//   --restart-on-open  the stream starts again whenever the device is opened
//   --timers K         K timers at once, each sending the whole stream
//   --log FILE         one line per event: "open 1", "close 1", "sent 1 938",
//                      "request 1", "gone 1"
//   --tag TAG          the timers' unique ids (HID_UNIQ) are TAG-1, TAG-2, ...
//
// SIGTERM or SIGINT pulls the timers out. The process ends when every timer
// is gone.
#include <linux/uhid.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "data/RecordFile.h"
#include "device/DownloadStream.h"
#include "device/HidLink.h"

namespace {

using Clock = std::chrono::steady_clock;

// Vendor page 0xFF00, one input report 0xFE of 127 data bytes (128 with its
// number): the timer's own collection.
const std::uint8_t kDescriptor[] = {
    0x06, 0x00, 0xFF,  // usage page 0xFF00
    0x09, 0x01,        // usage 1
    0xA1, 0x01,        // collection (application)
    0x85, 0xFE,        //   report id 0xFE
    0x15, 0x00,        //   logical minimum 0
    0x26, 0xFF, 0x00,  //   logical maximum 255
    0x75, 0x08,        //   report size 8
    0x95, 0x7F,        //   report count 127
    0x09, 0x01,        //   usage 1
    0x81, 0x02,        //   input (data, variable, absolute)
    0xC0,              // end collection
};

struct Options {
    std::string file;
    long paceMs = 0, latencyMs = 0;
    long unplugAfter = -1, failAfter = -1, silentAfter = -1;
    bool restartOnOpen = false;
    int timers = 1;
    std::string log;
    std::string tag = "timer";
};

volatile std::sig_atomic_t g_stop = 0;
extern "C" void OnSignal(int) { g_stop = 1; }

std::FILE* g_log = nullptr;
void Log(const char* what, int timer, long value = -1)
{
    if (g_log == nullptr)
        return;
    if (value >= 0)
        std::fprintf(g_log, "%s %d %ld\n", what, timer, value);
    else
        std::fprintf(g_log, "%s %d\n", what, timer);
    std::fflush(g_log);
}

bool ReadStream(const std::string& path, std::vector<std::uint8_t>& stream, std::vector<std::size_t>& runEnds)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    std::vector<vt::TimingRecord> runs;
    if (vt::ParseRecordFile(bytes.data(), bytes.size(), runs) == vt::LoadStatus::Loaded) {
        std::vector<std::string> warnings;
        for (const vt::TimingRecord& run : runs) {
            vt::RecordList one;
            one.AppendRecord() = run;
            const std::vector<std::uint8_t> units = vt::EncodeStream(one, warnings);
            stream.insert(stream.end(), units.begin(), units.end());
            runEnds.push_back(stream.size());
        }
        return true;
    }
    // A stream: its runs end where the next header unit begins.
    stream = std::move(bytes);
    for (std::size_t at = 5; at + 5 <= stream.size(); at += 5) {
        const unsigned type = stream[at] & 0x0F;
        if (type == 0 || type == 9)
            runEnds.push_back(at);
    }
    runEnds.push_back(stream.size());
    return true;
}

struct Timer {
    int number = 0;
    int fd = -1;
    std::size_t sent = 0;
    std::size_t run = 0;  // the run whose bytes are being sent
    Clock::time_point quietUntil{};
};

bool Write(int fd, const uhid_event& event)
{
    return ::write(fd, &event, sizeof event) == ssize_t(sizeof event);
}

bool Create(Timer& timer, const std::string& tag)
{
    timer.fd = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
    if (timer.fd < 0) {
        std::fprintf(stderr, "uhid_timer: /dev/uhid: %s\n", std::strerror(errno));
        return false;
    }
    uhid_event event{};
    event.type = UHID_CREATE2;
    std::snprintf(reinterpret_cast<char*>(event.u.create2.name), sizeof event.u.create2.name, "VT4410 test timer %d",
                  timer.number);
    std::snprintf(reinterpret_cast<char*>(event.u.create2.uniq), sizeof event.u.create2.uniq, "%s-%d", tag.c_str(), timer.number);
    event.u.create2.rd_size = sizeof kDescriptor;
    event.u.create2.bus = 0x03;  // USB, as the timer's own bus
    event.u.create2.vendor = vt::kTimerVendorId;
    event.u.create2.product = vt::kTimerProductId;
    std::memcpy(event.u.create2.rd_data, kDescriptor, sizeof kDescriptor);
    return Write(timer.fd, event);
}

void Destroy(Timer& timer)
{
    if (timer.fd < 0)
        return;
    uhid_event event{};
    event.type = UHID_DESTROY;
    Write(timer.fd, event);
    ::close(timer.fd);
    timer.fd = -1;
    Log("gone", timer.number);
}

void Answer(Timer& timer, const uhid_event& request, const Options& options, const std::vector<std::uint8_t>& stream,
            const std::vector<std::size_t>& runEnds)
{
    Log("request", timer.number);
    const long sent = long(timer.sent);
    if (options.silentAfter >= 0 && sent >= options.silentAfter)
        return;
    if (options.latencyMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(options.latencyMs));
    uhid_event reply{};
    reply.type = UHID_GET_REPORT_REPLY;
    reply.u.get_report_reply.id = request.u.get_report.id;
    if (options.failAfter >= 0 && sent >= options.failAfter) {
        reply.u.get_report_reply.err = EIO;
        Write(timer.fd, reply);
        return;
    }
    std::uint8_t* data = reply.u.get_report_reply.data;
    data[0] = vt::HidLink::kReportId;
    std::size_t count = 0;
    if (Clock::now() >= timer.quietUntil && timer.sent < stream.size()) {
        std::size_t end = std::min(stream.size(), timer.sent + vt::HidLink::kMaxReportCount);
        // A run ends a report, so that the pause after it is a pause.
        while (timer.run < runEnds.size() && runEnds[timer.run] <= timer.sent)
            ++timer.run;
        if (timer.run < runEnds.size())
            end = std::min(end, runEnds[timer.run]);
        // What happens after N bytes happens after exactly N.
        for (long after : {options.unplugAfter, options.failAfter, options.silentAfter}) {
            if (after >= 0)
                end = std::min(end, std::max(timer.sent, std::size_t(after)));
        }
        count = end - timer.sent;
        std::memcpy(data + 2, stream.data() + timer.sent, count);
        timer.sent = end;
        if (options.paceMs > 0 && timer.run < runEnds.size() && timer.sent == runEnds[timer.run])
            timer.quietUntil = Clock::now() + std::chrono::milliseconds(options.paceMs);
        Log("sent", timer.number, long(timer.sent));
    }
    data[1] = std::uint8_t(count);
    reply.u.get_report_reply.size = std::uint16_t(vt::HidLink::kReportLength);
    Write(timer.fd, reply);
    if (options.unplugAfter >= 0 && long(timer.sent) >= options.unplugAfter)
        Destroy(timer);
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        long* number = arg == "--pace"           ? &options.paceMs
                       : arg == "--latency"      ? &options.latencyMs
                       : arg == "--unplug-after" ? &options.unplugAfter
                       : arg == "--fail-after"   ? &options.failAfter
                       : arg == "--silent-after" ? &options.silentAfter
                                                 : nullptr;
        long timers = 0;
        if (arg == "--timers")
            number = &timers;
        if (number != nullptr) {
            if (i + 1 >= argc)
                return false;
            *number = std::strtol(argv[++i], nullptr, 10);
            if (arg == "--timers")
                options.timers = int(timers);
        } else if (arg == "--restart-on-open") {
            options.restartOnOpen = true;
        } else if (arg == "--log" && i + 1 < argc) {
            options.log = argv[++i];
        } else if (arg == "--tag" && i + 1 < argc) {
            options.tag = argv[++i];
        } else if (arg.rfind("--", 0) == 0 || !options.file.empty()) {
            return false;
        } else {
            options.file = arg;
        }
    }
    return !options.file.empty() && options.timers >= 1;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs("usage: uhid_timer [--pace MS] [--latency MS] [--unplug-after N] [--fail-after N]\n"
                   "                  [--silent-after N] [--restart-on-open] [--timers K] [--log FILE] [--tag TAG] FILE\n",
                   stderr);
        return 2;
    }
    std::vector<std::uint8_t> stream;
    std::vector<std::size_t> runEnds;
    if (!ReadStream(options.file, stream, runEnds)) {
        std::fprintf(stderr, "uhid_timer: cannot read %s\n", options.file.c_str());
        return 1;
    }
    if (!options.log.empty())
        g_log = std::fopen(options.log.c_str(), "a");
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    std::vector<Timer> timers(std::size_t(options.timers));
    for (std::size_t t = 0; t < timers.size(); ++t) {
        timers[t].number = int(t + 1);
        if (!Create(timers[t], options.tag))
            return 1;
        Log("created", timers[t].number);
    }
    for (;;) {
        std::vector<pollfd> waits;
        for (const Timer& timer : timers) {
            if (timer.fd >= 0)
                waits.push_back({timer.fd, POLLIN, 0});
        }
        if (waits.empty() || g_stop)
            break;
        if (::poll(waits.data(), waits.size(), 100) < 0 && errno != EINTR)
            break;
        for (Timer& timer : timers) {
            if (timer.fd < 0)
                continue;
            uhid_event event{};
            pollfd one{timer.fd, POLLIN, 0};
            if (::poll(&one, 1, 0) <= 0 || ::read(timer.fd, &event, sizeof event) <= 0)
                continue;
            switch (event.type) {
            case UHID_OPEN:
                Log("open", timer.number);
                if (options.restartOnOpen) {
                    timer.sent = 0;
                    timer.run = 0;
                    timer.quietUntil = {};
                }
                break;
            case UHID_CLOSE:
                Log("close", timer.number);
                break;
            case UHID_GET_REPORT:
                Answer(timer, event, options, stream, runEnds);
                break;
            default:
                break;
            }
        }
    }
    for (Timer& timer : timers)
        Destroy(timer);
    return 0;
}
