// Small builders shared by the tests.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/RecordList.h"
#include "data/Settings.h"

namespace vt::test {

// Settings whose record folder is `folder`.
inline Settings FolderSettings(std::string folder)
{
    Settings settings;
    settings.SetDefaultPath(std::move(folder));
    return settings;
}

inline LapEntry Entry(std::uint8_t b0, std::uint8_t b1 = 0, std::uint8_t b2 = 0, std::uint8_t b3 = 0,
                      std::uint8_t b4 = 0, std::uint8_t b5 = 0)
{
    return LapEntry{{b0, b1, b2, b3, b4, b5}};
}

inline RecordHeader Header(std::uint8_t b0, std::uint8_t b1 = 0, std::uint8_t b2 = 0, std::uint8_t b3 = 0,
                           std::uint8_t b4 = 0, std::uint8_t b5 = 0)
{
    return RecordHeader{{b0, b1, b2, b3, b4, b5}};
}

// A time entry of the given kind; minutes, seconds and hundredths as plain
// numbers (stored as digit pairs), byte 4 the lap number as stored.
inline LapEntry Time(EntryKind kind, unsigned lap, unsigned hours, unsigned min, unsigned sec, unsigned hund)
{
    auto dp = [](unsigned v) { return std::uint8_t((v / 10) | (v % 10) << 4); };
    return Entry(std::uint8_t(unsigned(kind) | hours << 4), dp(min), dp(sec), dp(hund), std::uint8_t(lap));
}

// A speed entry from its seven-digit value in hundredths.
inline LapEntry Speed(EntryKind kind, std::uint32_t value, std::uint8_t byte4 = 0)
{
    unsigned d[7];
    for (int i = 0; i < 7; ++i) {
        d[i] = value % 10;
        value /= 10;
    }
    return Entry(std::uint8_t(unsigned(kind) | d[6] << 4), std::uint8_t(d[5] | d[4] << 4),
                 std::uint8_t(d[3] | d[2] << 4), std::uint8_t(d[1] | d[0] << 4), byte4);
}

inline TimingRecord Record(RecordHeader header, std::initializer_list<LapEntry> entries)
{
    return TimingRecord{header, LapEntries(entries)};
}

inline RecordList List(std::initializer_list<TimingRecord> records)
{
    RecordList list;
    list.Assign(std::vector<TimingRecord>(records));
    return list;
}

// The timer's stream from 5-byte units written out one by one.
using Unit = std::array<std::uint8_t, 5>;
inline std::vector<std::uint8_t> Units(std::initializer_list<Unit> units)
{
    std::vector<std::uint8_t> bytes;
    for (const Unit& u : units)
        bytes.insert(bytes.end(), u.begin(), u.end());
    return bytes;
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The names in a folder, sorted: what a save or a download leaves behind.
inline std::vector<std::string> Names(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Polls until `done` holds (true) or the time is up (false), for tests that
// watch another process.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(15))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A fresh folder for one test, removed afterwards.
class TempDir {
public:
    TempDir()
    {
        auto base = std::filesystem::temp_directory_path();
        for (int i = 0;; ++i) {
            m_path = base / ("vt4410-test-" + std::to_string(std::rand()) + "-" + std::to_string(i));
            if (std::filesystem::create_directory(m_path))
                break;
        }
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& Path() const { return m_path; }
    // UTF-8, as the core takes paths (string() is the system's code page on Windows).
    std::string operator/(const std::string& name) const { return Utf8(m_path / std::filesystem::path(std::u8string(name.begin(), name.end()))); }
    static std::string Utf8(const std::filesystem::path& p)
    {
        const auto s = p.u8string();
        return std::string(s.begin(), s.end());
    }

private:
    std::filesystem::path m_path;
};

#ifndef _WIN32
// A home of its own for the windowed program a test runs in its process:
// settings, the labels' database, the default record folder and the
// single-instance lock land there.
inline void UsePrivateHome(const TempDir& home)
{
    const std::string runtime = home / "run";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}
#endif

}  // namespace vt::test
