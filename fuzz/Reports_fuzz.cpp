// libFuzzer harness for what leaves the program as text: any record file
// that loads gives a text report and two CSV files that parse back, line by
// line, with the columns their headings name; and the help text reader
// takes any bytes within its bound.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "data/CsvReport.h"
#include "data/RecordFile.h"
#include "data/ShellText.h"
#include "data/TextReport.h"
#include "tests/CsvText.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckCsv(const std::string& text, std::size_t columns)
{
    std::string problem;
    const std::vector<vt::test::CsvLine> lines = vt::test::ParseCsv(text, problem);
    Check(problem.empty());
    Check(!lines.empty());
    for (const auto& line : lines)
        Check(line.size() == columns);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Any bytes make a help text, within its bound.
    const std::string help = vt::HelpTextFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    Check(help.size() <= 4 * size + 16);

    std::vector<vt::TimingRecord> runs;
    if (vt::ParseRecordFile(data, size, runs) != vt::LoadStatus::Loaded)
        return 0;
    vt::RecordList records;
    records.Assign(std::move(runs));

    std::string laps, perRun, report;
    vt::AppendCsvReport(laps, records);
    vt::AppendRunsCsv(perRun, records);
    vt::AppendTextReport(report, records);
    CheckCsv(laps, 7);
    CheckCsv(perRun, 9);
    // The runs file has a line for each run, under its heading.
    std::string problem;
    Check(vt::test::ParseCsv(perRun, problem).size() == records.Count() + 1);
    // The report: lines with CR LF, nothing else ending one.
    for (std::size_t i = 0; i < report.size(); ++i) {
        if (report[i] == '\n')
            Check(i > 0 && report[i - 1] == '\r');
        if (report[i] == '\r')
            Check(i + 1 < report.size() && report[i + 1] == '\n');
    }
    return 0;
}
