// vtd download against the library folders: how many runs are saved
// already, --new-only, --folder, and without it the window's library folders.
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
    // Downloads from the simulated timer into all.VTD and loads the result. The folder passed
    // doesn't exist, so the record folder of the user running the tests plays no part. A
    // constructor can't use ASSERT, so it goes on after a failed check.
    explicit Downloaded(const TempDir& dir) : bin((kSamples / "timer.bin").string()), path(dir / "all.VTD")
    {
        const VtdRun run = Vtd(dir, "download " + Q(path) + " --device " + Q("sim:" + bin) + " --folder " +
                                        Q(dir / "no such folder"));
        EXPECT_EQ(run.status, 0) << run.err;
        std::string message;
        EXPECT_TRUE(LoadRecordFile(path, runs, message)) << message;
        EXPECT_EQ(runs.Count(), 5u);
    }
    // The records from the first index up to but not including the second, counted from zero and
    // in their order: Runs(0, 3) is the track session, Runs(3, 5) the road session.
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
    std::string message;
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

    // --folder again adds a folder: one elsewhere holding a track run, the
    // folder inside the first (read once: its files are not skipped twice),
    // and the one gone. vtd new takes them the same way.
    fs::create_directory(dir.Path() / "elsewhere");
    ASSERT_TRUE(SaveRecordFile(dir / "elsewhere/One.VTD", all.Runs(0, 1), message)) << message;
    fs::remove(dir.Path() / "folder" / "Track.VTD");
    const std::string folders = " --folder " + Q(dir / "folder/March") + " --folder " + Q(folder) +
                                " --folder " + Q(dir / "no such folder") + " --folder " + Q(dir / "elsewhere");
    const VtdRun several = Vtd(dir, "download " + Q(out) + " --device " + Q("sim:" + all.bin) + " --new-only" + folders);
    EXPECT_EQ(several.status, 0) << several.err;
    EXPECT_EQ(ReadBytes(out), RecordFileBytes(all.Runs(1, 3)));
    EXPECT_TRUE(Has(several.err, "vtd: 5 runs: 3 already saved, 2 new")) << several.err;
    EXPECT_TRUE(Has(several.err, "vtd: 1 file skipped: 1 not a record file")) << several.err;
    const VtdRun newOnes = Vtd(dir, "new " + Q(all.path) + " " + Q(dir / "new.VTD") + folders);
    EXPECT_EQ(newOnes.status, 0) << newOnes.err;
    EXPECT_EQ(ReadBytes(dir / "new.VTD"), RecordFileBytes(all.Runs(1, 3)));
    EXPECT_TRUE(Has(newOnes.err, "vtd: 2 of 5 runs are new")) << newOnes.err;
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

TEST(VtdDownloadNew, WithoutAFolderCountsAgainstTheWindowsLibraryFolders)
{
    // Where the window keeps its library folders on Linux: the settings file
    // of the XDG layout, else the desktop's documents folder, else
    // ~/Documents, with the program's name; never the record folder (Default
    // Path), which follows every save. "HOME" in a case stands for the test's
    // home folder.
    const struct {
        const char* name;
        bool configHome;  // XDG_CONFIG_HOME set, or ~/.config
        std::string settings;
        std::string userDirs;
        const char* holder;  // under the home folder
    } cases[] = {
        {"the record folder moved to the Desktop by a save", true,
         "[Settings]\nDefault\\ Path=$HOME/Desktop\n", "", "Documents/Velotrak"},
        {"no list stored yet: the record folder of before is in it too", true,
         "[Settings]\nDefault\\ Path=HOME/Desktop\n", "", "Desktop"},
        {"the stored list, a folder gone in it", true,
         "[Settings]\nContinue\\ Save=1\nDefault\\ Path=HOME/Desktop\nLibrary\\ Folders=2\n"
         "Library\\ Folder\\ 1=HOME/gone\nLibrary\\ Folder\\ 2=HOME/L\xC3\xA4ufe 2024\nShow\\ Chart=1\n",
         "", "L\xC3\xA4ufe 2024"},
        {"the stored list in ~/.config, a \"$\" in a name taken as written", false,
         "[Settings]\nLibrary\\ Folders=1\nLibrary\\ Folder\\ 1=HOME/$HOME\n", "", "$HOME"},
        {"the desktop's documents folder", true, "", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "Dokumente/Velotrak"},
        {"stored empty, no user-dirs", true, "[Settings]\nDefault\\ Path=\n", "", "Documents/Velotrak"},
        {"a documents folder that does not exist", false, "", "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n",
         "Documents/Velotrak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        std::string settings = c.settings;
        for (auto at = settings.find("=HOME/"); at != std::string::npos; at = settings.find("=HOME/", at + 1))
            settings.replace(at + 1, 4, home.Path().string());
        const std::string config = c.configHome ? home / "xdg" : home / ".config";
        fs::create_directories(config);
        if (!settings.empty())
            std::ofstream(fs::path(config) / "Velotrak.conf") << settings;
        if (!c.userDirs.empty())
            std::ofstream(fs::path(config) / "user-dirs.dirs") << c.userDirs;
        fs::create_directories(home.Path() / "Dokumente");
        fs::create_directories(home.Path() / "Desktop");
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
        // vtd new reads the same folders when it is given none.
        const VtdRun fresh = Vtd(home, "new " + Q((kSamples / "Road-2024-03-22.VTD").string()) + " " +
                                           Q(home / "new.VTD"));
        EXPECT_EQ(fresh.status, 0) << fresh.err;
        EXPECT_TRUE(Has(fresh.err, "vtd: 0 of 2 runs are new")) << fresh.err;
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
// HOME means nothing to the Windows build: the window keeps its settings in
// the registry, so the test writes them there (and puts back what was there
// before).
class RegistryValues {
public:
    explicit RegistryValues(HKEY key) : m_key(key) {}
    ~RegistryValues()
    {
        for (const Saved& saved : m_saved) {
            if (saved.had)
                ::RegSetValueExW(m_key, saved.name.c_str(), 0, saved.type, saved.bytes.data(), DWORD(saved.bytes.size()));
            else
                ::RegDeleteValueW(m_key, saved.name.c_str());
        }
    }
    RegistryValues(const RegistryValues&) = delete;
    RegistryValues& operator=(const RegistryValues&) = delete;
    // Stored as the window's toolkit stores text: a REG_SZ.
    void Set(const std::wstring& name, const std::wstring& value)
    {
        Keep(name);
        ::RegSetValueExW(m_key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         DWORD((value.size() + 1) * sizeof(wchar_t)));
    }
    void Delete(const std::wstring& name)
    {
        Keep(name);
        ::RegDeleteValueW(m_key, name.c_str());
    }

private:
    struct Saved {
        std::wstring name;
        bool had = false;
        DWORD type = 0;
        std::vector<BYTE> bytes;
    };
    void Keep(const std::wstring& name)
    {
        for (const Saved& saved : m_saved) {
            if (saved.name == name)
                return;
        }
        Saved saved;
        saved.name = name;
        DWORD size = 0;
        saved.had = ::RegQueryValueExW(m_key, name.c_str(), nullptr, &saved.type, nullptr, &size) == ERROR_SUCCESS;
        if (saved.had) {
            saved.bytes.resize(size);
            ::RegQueryValueExW(m_key, name.c_str(), nullptr, &saved.type, saved.bytes.data(), &size);
        }
        m_saved.push_back(std::move(saved));
    }
    HKEY m_key;
    std::vector<Saved> m_saved;
};

TEST(VtdDownloadNew, WithoutAFolderCountsAgainstTheWindowsLibraryFolders)
{
    const std::wstring keyPath = L"Software\\Quorvane Vuvuvoruzo Co. Ltd.\\Velotrak\\Settings";
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                                &key, nullptr),
              ERROR_SUCCESS);
    {
        RegistryValues values(key);
        TempDir dir;
        const std::string utf8 = dir / "L\xC3\xA4ufe 2024 %TEMP%";
        const fs::path folder(std::u8string(utf8.begin(), utf8.end()));
        fs::create_directories(folder);
        fs::copy_file(kSamples / "Road-2024-03-22.VTD", folder / "Road.VTD");
        // The record folder elsewhere, as a save to another folder leaves it,
        // and a folder gone listed before the one that holds the runs; the
        // "%" of its name taken as written.
        values.Set(L"Default Path", (dir.Path() / "Desktop").wstring());
        values.Set(L"Library Folders", L"2");
        values.Set(L"Library Folder 1", (dir.Path() / "gone").wstring());
        values.Set(L"Library Folder 2", folder.wstring());
        values.Delete(L"Library Folder 3");
        const VtdRun run = Vtd(dir, "download " + Q(dir / "out.VTD") + " --new-only --device " +
                                        Q("sim:" + (kSamples / "timer.bin").string()));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Has(run.err, "vtd: 5 runs: 2 already saved, 3 new")) << run.err;
        const VtdRun fresh = Vtd(dir, "new " + Q((kSamples / "Road-2024-03-22.VTD").string()) + " " +
                                          Q(dir / "new.VTD"));
        EXPECT_EQ(fresh.status, 0) << fresh.err;
        EXPECT_TRUE(Has(fresh.err, "vtd: 0 of 2 runs are new")) << fresh.err;
    }
    ::RegCloseKey(key);
}
#endif

}  // namespace
}  // namespace vt
