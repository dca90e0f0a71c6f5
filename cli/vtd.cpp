// vtd: the program's record files from the command line, for scripts and
// for machines without a display.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/FileSystem.h"
#include "data/RecordFile.h"
#include "data/TextReport.h"
#include "device/DownloadStream.h"

namespace {

constexpr const char* kUsage =
    "usage: vtd report IN.VTD OUT.txt\n"
    "       vtd stream IN.VTD OUT.bin\n"
    "       vtd --help\n";

constexpr const char* kHelp =
    "vtd - record files of the VT4410 lap and split timer\n"
    "\n"
    "  vtd report IN.VTD OUT.txt\n"
    "      Write the tab-separated text report of IN's records to OUT,\n"
    "      byte for byte as File > Export > Text does.\n"
    "  vtd stream IN.VTD OUT.bin\n"
    "      Write the byte stream a timer holding IN's records would send.\n"
    "      Items a timer cannot send are left out with a warning.\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be read, is not a\n"
    "record file or is damaged, or the output cannot be written (the output\n"
    "is then left as it was), 2 for usage errors.\n";

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "vtd: %s\n", message.c_str());
    return 1;
}

int Report(const std::string& in, const std::string& out)
{
    vt::RecordList records;
    std::string message;
    if (!vt::LoadRecordFile(in, records, message))
        return Fail(message);
    if (!vt::ExportText(out, records, message))
        return Fail(message);
    return 0;
}

int Stream(const std::string& in, const std::string& out)
{
    vt::RecordList records;
    std::string message;
    if (!vt::LoadRecordFile(in, records, message))
        return Fail(message);
    std::vector<std::string> warnings;
    const std::vector<std::uint8_t> bytes = vt::EncodeStream(records, warnings);
    for (const std::string& w : warnings)
        std::fprintf(stderr, "vtd: warning: %s\n", w.c_str());

    vt::AtomicFileWriter writer;
    std::string reason;
    if (!writer.Open(out, reason))
        return Fail("Cannot open \"" + out + "\" for writing: " + reason + ".");
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), writer.Stream()) != bytes.size())
        return Fail("Cannot write \"" + out + "\": " + vt::ErrnoText(errno) + ".");
    if (!writer.Commit(reason))
        return Fail("Cannot write \"" + out + "\": " + reason + ".");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (args.size() == 3 && args[0] == "report")
        return Report(args[1], args[2]);
    if (args.size() == 3 && args[0] == "stream")
        return Stream(args[1], args[2]);
    return Usage();
}
