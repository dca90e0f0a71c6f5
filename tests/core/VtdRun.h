// Runs the console tool as a process, as scripts use it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "data/LabelStore.h"
#include "data/RecordFile.h"

namespace vt::test {

inline const std::filesystem::path kSamples = std::filesystem::path(VT_SOURCE_DIR) / "samples";

inline std::string Q(const std::string& s) { return "\"" + s + "\""; }

inline int Shell(const std::string& command)
{
#ifdef _WIN32
    // cmd.exe strips the first and the last quote of the line it is given.
    return std::system(Q(command).c_str());
#else
    return std::system(command.c_str());
#endif
}

// The runs of both sample files, in the order samples/timer.bin holds them.
inline RecordList AllSampleRuns()
{
    RecordList all, part;
    std::string message;
    for (const char* name : {"Track-2024-03-15.VTD", "Road-2024-03-22.VTD"}) {
        if (!LoadRecordFile((kSamples / name).string(), part, message))
            ADD_FAILURE() << message;
        for (const TimingRecord& r : part.Records()) {
            all.AppendRecord().header = r.header;
            for (const LapEntry& e : r.entries)
                all.AppendEntry(e);
        }
    }
    return all;
}

struct VtdRun {
    int status;
    std::string err;
};

// Runs vtd with the given arguments (already quoted), capturing stderr.
inline VtdRun Vtd(const TempDir& dir, const std::string& args)
{
    const std::string err = dir / "stderr.txt";
    const std::string command = std::string("\"") + VTD_PATH + "\" " + args + " 2> \"" + err + "\"";
    const int raw = Shell(command);
#ifdef _WIN32
    const int status = raw;
#else
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
    return {status, ReadText(err)};
}

// Sets an environment variable, which the processes a test starts inherit
// too; none unsets it.
inline void SetVariable(const char* name, const std::optional<std::string>& value)
{
#ifdef _WIN32
    _putenv_s(name, value ? value->c_str() : "");
#else
    value ? setenv(name, value->c_str(), 1) : unsetenv(name);
#endif
}

// The user's data folder where the program looks for it.
#ifdef _WIN32
inline constexpr char kDataFolderVariable[] = "LOCALAPPDATA";
#else
inline constexpr char kDataFolderVariable[] = "XDG_DATA_HOME";
#endif

// A data folder of the test's own, under `dir`, for as long as it lives: the
// labels' database of vtd and of the stores the test opens lies there, never
// in the user's.
class DataFolder {
public:
    explicit DataFolder(const TempDir& dir) : m_folder(dir / "data")
    {
        if (const char* old = std::getenv(kDataFolderVariable))
            m_old = old;
        SetVariable(kDataFolderVariable, m_folder);
    }
    ~DataFolder() { SetVariable(kDataFolderVariable, m_old); }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    const std::string& Path() const { return m_folder; }
    std::string Database() const { return LabelDatabasePath(); }

private:
    std::string m_folder;
    std::optional<std::string> m_old;
};

}  // namespace vt::test
