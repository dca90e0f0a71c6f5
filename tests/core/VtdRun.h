// Runs the console tool as a process, as scripts use it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"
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

}  // namespace vt::test
