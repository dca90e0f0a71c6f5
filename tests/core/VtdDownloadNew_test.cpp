// vtd download against the record folder: how many runs are saved already,
// --new-only, and without --folder the window's record folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#endif

#include "TestSupport.h"
#include "VtdRun.h"
#include "data/RecordFile.h"

namespace vt {
namespace {

using namespace vt::test;
namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The five runs of samples/timer.bin as `vtd download` saves them: three of
// the track session, then two of the road session.
struct Downloaded {
    explicit Downloaded(const TempDir& dir) : bin((kSamples / "timer.bin").string()), path(dir / "all.VTD")
    {
        const VtdRun run = Vtd(dir, "download " + Q(path) + " --device " + Q("sim:" + bin) + " --folder " +
                                        Q(dir / "no such folder"));
        EXPECT_EQ(run.status, 0) << run.err;
        std::string message;
        EXPECT_TRUE(LoadRecordFile(path, runs, message)) << message;
        EXPECT_EQ(runs.Count(), 5u);
    }
    RecordList Runs(std::size_t from, std::size_t to) const
    {
        RecordList part;
        for (std::size_t i = from; i < to; ++i)
            part.AppendRecord() = runs.At(i);
        return part;
    }
    std::string bin, path;
    RecordList runs;
};

TEST(VtdDownloadNew, CountsTheRunsTheFolderHoldsAndKeepsOnlyTheNewOnesWhenAsked)
{
    TempDir dir;
    const Downloaded all(dir);
    // The folder holds the road session's two runs, in a subfolder, beside a
    // file that is no record file.
    fs::create_directories(dir.Path() / "folder" / "March");
    fs::copy_file(kSamples / "Road-2024-03-22.VTD", dir.Path() / "folder" / "March" / "Road.vtd");
    WriteBytes(dir.Path() / "folder" / "broken.VTD", {1, 2, 3});
    const std::string folder = dir / "folder", out = dir / "out.VTD";
    const std::string download = "download " + Q(out) + " --device " + Q("sim:" + all.bin) + " --folder " + Q(folder);

    const VtdRun plain = Vtd(dir, download);
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(ReadBytes(out), ReadBytes(all.path)) << "--folder alone changes only what is counted";
    EXPECT_TRUE(Has(plain.err, "vtd: 5 runs: 2 already saved, 3 new")) << plain.err;
    EXPECT_TRUE(Has(plain.err, "vtd: 1 file skipped: 1 not a record file")) << plain.err;

    const VtdRun fresh = Vtd(dir, download + " --new-only");
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_EQ(ReadBytes(out), RecordFileBytes(all.Runs(0, 3))) << "the track session's runs, byte for byte";
    EXPECT_TRUE(Has(fresh.err, "vtd: 5 runs: 2 already saved, 3 new")) << fresh.err;
    EXPECT_TRUE(Has(fresh.err, "3 new records")) << fresh.err;

    // Nothing new: a file without runs, and still success.
    fs::copy_file(kSamples / "Track-2024-03-15.VTD", dir.Path() / "folder" / "Track.VTD");
    const VtdRun none = Vtd(dir, download + " --new-only");
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(ReadBytes(out), RecordFileBytes(RecordList()));
    EXPECT_TRUE(Has(none.err, "vtd: 5 runs: 5 already saved, 0 new")) << none.err;

    // A folder that does not exist holds nothing: every run is new.
    const VtdRun missing = Vtd(dir, "download " + Q(out) + " --device " + Q("sim:" + all.bin) +
                                        " --new-only --folder " + Q(dir / "no such folder"));
    EXPECT_EQ(missing.status, 0) << missing.err;
    EXPECT_EQ(ReadBytes(out), ReadBytes(all.path));
    EXPECT_TRUE(Has(missing.err, "vtd: 5 runs: 0 already saved, 5 new")) << missing.err;
    EXPECT_FALSE(fs::exists(dir.Path() / "no such folder"));
}

TEST(VtdDownloadNew, AFailedDownloadKeepsTheNewRunsAmongWhatArrived)
{
    // The five runs, then a damaged unit: the download fails after them.
    TempDir dir;
    const Downloaded all(dir);
    std::vector<std::uint8_t> stream = ReadBytes(all.bin);
    const auto damaged = Units({{0x0B, 0, 0, 0, 0}});
    stream.insert(stream.end(), damaged.begin(), damaged.end());
    WriteBytes(dir.Path() / "damaged.bin", stream);
    fs::create_directory(dir.Path() / "folder");
    fs::copy_file(kSamples / "Track-2024-03-15.VTD", dir.Path() / "folder" / "Track.VTD");
    const std::string out = dir / "out.VTD";

    const VtdRun run = Vtd(dir, "download " + Q(out) + " --new-only --folder " + Q(dir / "folder") + " --device " +
                                    Q("sim:" + (dir / "damaged.bin")));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Has(run.err, "data corrupted")) << run.err;
    EXPECT_TRUE(Has(run.err, "vtd: 5 runs: 3 already saved, 2 new")) << run.err;
    EXPECT_EQ(ReadBytes(out), RecordFileBytes(all.Runs(3, 5)));
}

#ifndef _WIN32
// An environment variable for the tests of one block, put back afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        Set(value);
    }
    ~ScopedVariable() { Set(m_old); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void Set(const std::optional<std::string>& value)
    {
        if (value)
            setenv(m_name, value->c_str(), 1);
        else
            unsetenv(m_name);
    }
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(VtdDownloadNew, WithoutAFolderCountsAgainstTheWindowsRecordFolder)
{
    // Where the window keeps its record folder on Linux: the settings file
    // of the XDG layout, else the desktop's documents folder, else
    // ~/Documents, with the program's name. "HOME" in a case stands for the
    // test's home folder.
    const struct {
        const char* name;
        bool configHome;  // XDG_CONFIG_HOME set, or ~/.config
        std::string settings;
        std::string userDirs;
        const char* holder;  // under the home folder
    } cases[] = {
        {"the stored Default Path, a variable in it", true,
         "[Settings]\nContinue\\ Save=1\nDefault\\ Path=$HOME/L\xC3\xA4ufe 2024\nShow\\ Chart=1\n", "",
         "L\xC3\xA4ufe 2024"},
        {"the stored one in ~/.config", false, "[Settings]\nDefault\\ Path=HOME/Runs\\\\2024\n", "", "Runs\\2024"},
        {"the desktop's documents folder", true, "", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "Dokumente/Velotrak"},
        {"stored empty, no user-dirs", true, "[Settings]\nDefault\\ Path=\n", "", "Documents/Velotrak"},
        {"a documents folder that does not exist", false, "", "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n",
         "Documents/Velotrak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        std::string settings = c.settings;
        if (const auto at = settings.find("=HOME/"); at != std::string::npos)
            settings.replace(at + 1, 4, home.Path().string());
        const std::string config = c.configHome ? home / "xdg" : home / ".config";
        fs::create_directories(config);
        if (!settings.empty())
            std::ofstream(fs::path(config) / "Velotrak.conf") << settings;
        if (!c.userDirs.empty())
            std::ofstream(fs::path(config) / "user-dirs.dirs") << c.userDirs;
        fs::create_directories(home.Path() / "Dokumente");
        // The road session's two runs are saved there.
        fs::create_directories(home / c.holder);
        fs::copy_file(kSamples / "Road-2024-03-22.VTD", fs::path(home / c.holder) / "Road.VTD");

        const ScopedVariable homeVariable("HOME", home.Path().string());
        const ScopedVariable configVariable("XDG_CONFIG_HOME",
                                            c.configHome ? std::optional<std::string>(config) : std::nullopt);
        const VtdRun run = Vtd(home, "download " + Q(home / "out.VTD") + " --new-only --device " +
                                         Q("sim:" + (kSamples / "timer.bin").string()));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Has(run.err, "vtd: 5 runs: 2 already saved, 3 new")) << run.err;
    }
    // No settings and no documents folder: nothing is saved yet, and the
    // default folder is not made.
    TempDir home;
    const ScopedVariable homeVariable("HOME", home.Path().string());
    const ScopedVariable configVariable("XDG_CONFIG_HOME", std::nullopt);
    const VtdRun run = Vtd(home, "download " + Q(home / "out.VTD") + " --device " +
                                     Q("sim:" + (kSamples / "timer.bin").string()));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.err, "vtd: 5 runs: 0 already saved, 5 new")) << run.err;
    EXPECT_FALSE(fs::exists(home.Path() / "Documents"));
}
#else
// HOME means nothing to the Windows build: the window keeps its record
// folder in the registry, so the test writes it there (and puts back what
// was there before).
TEST(VtdDownloadNew, WithoutAFolderCountsAgainstTheWindowsRecordFolder)
{
    const std::wstring keyPath = L"Software\\Quorvane Vuvuvoruzo Co. Ltd.\\Velotrak\\Settings";
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                                &key, nullptr),
              ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    std::vector<BYTE> before;
    const bool hadValue = ::RegQueryValueExW(key, L"Default Path", nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    if (hadValue) {
        before.resize(size);
        ::RegQueryValueExW(key, L"Default Path", nullptr, &type, before.data(), &size);
    }

    TempDir dir;
    const std::string utf8 = dir / "L\xC3\xA4ufe 2024";
    const fs::path folder(std::u8string(utf8.begin(), utf8.end()));
    fs::create_directories(folder);
    fs::copy_file(kSamples / "Road-2024-03-22.VTD", folder / "Road.VTD");
    // Stored as the window's toolkit stores it: a REG_SZ; a variable in it
    // is put in on reading.
    _wputenv_s(L"VT_TEST_RUNS", folder.wstring().c_str());
    for (const std::wstring& stored : {folder.wstring(), std::wstring(L"%VT_TEST_RUNS%")}) {
        ::RegSetValueExW(key, L"Default Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(stored.c_str()),
                         DWORD((stored.size() + 1) * sizeof(wchar_t)));
        const VtdRun run = Vtd(dir, "download " + Q(dir / "out.VTD") + " --new-only --device " +
                                        Q("sim:" + (kSamples / "timer.bin").string()));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Has(run.err, "vtd: 5 runs: 2 already saved, 3 new")) << run.err;
    }
    _wputenv_s(L"VT_TEST_RUNS", L"");

    if (hadValue)
        ::RegSetValueExW(key, L"Default Path", 0, type, before.data(), DWORD(before.size()));
    else
        ::RegDeleteValueW(key, L"Default Path");
    ::RegCloseKey(key);
}
#endif

}  // namespace
}  // namespace vt
