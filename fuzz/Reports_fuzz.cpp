// libFuzzer harness for what leaves the program as text: any record file
// that loads gives a text report and two CSV files that parse back, line by
// line, with the columns their headings name, whatever the runs' labels
// hold; and the help text reader takes any bytes within its bound.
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

    // Labels of any bytes, commas, quotes and line ends among them: each run's
    // own bytes, which the input chose.
    const vt::RunLabelLookup labels = [](const vt::TimingRecord& run) {
        vt::RunLabel label;
        label.athlete.assign(run.header.bytes.begin(), run.header.bytes.end());
        for (const vt::LapEntry& e : run.entries)
            label.note.append(e.bytes.begin(), e.bytes.end());
        label.event = label.note.substr(0, 300);
        return label;
    };
    std::string laps, perRun, report;
    vt::AppendCsvReport(laps, records, labels);
    vt::AppendRunsCsv(perRun, records, labels);
    vt::AppendTextReport(report, records);
    CheckCsv(laps, 9);
    CheckCsv(perRun, 12);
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
