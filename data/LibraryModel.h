// The library: every run of the record files under the library folders,
// each run once, as rows of a table the window draws and `vtd library`
// prints. No wxWidgets: the window's list only asks for the cells of the
// rows in sight, and the model keeps no text per row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/RecordList.h"
#include "data/SavedRuns.h"
#include "data/TimingRecord.h"

namespace vt {

enum class LibraryColumn { Date = 0, Run, Laps, StopTime, FastestTime, AverageSpeed, File };
inline constexpr std::size_t kLibraryColumnCount = 7;
inline constexpr const char* kLibraryColumnHeadings[kLibraryColumnCount] = {
    "Date", "Run", "Laps", "Stop Time", "Fastest Time", "Average Speed", "File"};

// What a row and the runs CSV show of one run, kept small (a library holds
// 100,000 runs): the header, its place in its first file, its lap count and
// the timer's own statistics entries, the last of each kind.
struct LibraryRun {
    enum Statistic : std::uint8_t { StopTime, AverageTime, FastestTime, AverageSpeed, FastestSpeed, kStatistics };
    RecordHeader header;
    LapEntry statistics[kStatistics];  // each valid only where `has` has its bit
    std::uint8_t has = 0;              // bit (1 << Statistic)
    std::uint32_t laps = 0;
    std::uint32_t number = 0;  // its place in its first file, from 1
    std::uint32_t file = 0;    // the first file that holds it (by path), an index of the model's files
    std::uint32_t files = 1;   // how many files hold it
};
// A count as the library writes it: "98,765".
std::string GroupedNumber(std::size_t value);

// The summary of a run: `number` its place in file `file`.
LibraryRun SummarizeRun(const TimingRecord& run, std::uint32_t number, std::uint32_t file);
LibraryRun SummarizeRun(const RunBytes& run, std::uint32_t number, std::uint32_t file);

// Where a run lies in a file's bytes: its six header bytes at `at`, its
// entries right after them.
struct RunSpan {
    std::size_t at, entryCount;
};

// A record file's runs as the library reads them, never loaded into a
// RecordList: each run's summary and fingerprint, made on the reader's
// thread from the file's bytes. The bytes are not kept (the reader reads
// the next file into them): two runs of the file that are one by SameRun
// are told here, while the bytes are there to compare.
class LibraryFileRuns {
public:
    std::size_t Count() const { return m_summaries.size(); }
    // The runs at `spans` in `bytes`, each summarised (its place from 1)
    // and fingerprinted; they replace any summarised before.
    void Summarize(const std::uint8_t* bytes, const std::vector<RunSpan>& spans);
    void Clear();

    const LibraryRun& Summary(std::size_t i) const { return m_summaries[i].summary; }
    std::uint64_t Print(std::size_t i) const { return m_summaries[i].print; }
    // Whether two of the runs share a fingerprint: the same run twice, or
    // (hardly ever) two that only hash alike.
    bool PrintsRepeat() const { return m_printsRepeat; }
    // The first place of the file that holds the same run as place `i`.
    std::size_t FirstCopy(std::size_t i) const;

private:
    struct Summarized {
        std::uint64_t print;
        LibraryRun summary;
    };
    std::vector<Summarized> m_summaries;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_copies;  // a later copy's place and its first's, by place
    bool m_printsRepeat = false;
};

// One thread's: reading the rows may first bring their order and the
// filter up to the files given since. Moved, not copied.
class LibraryModel {
public:
    // One file's runs, read or read again: they replace what the file held
    // before. A run that another file holds too (the same run by SameRun's
    // rule) stays one row, named by the first of its files by path.
    void SetFile(const std::string& path, const RecordList& runs);
    void SetFile(const std::string& path, const LibraryFileRuns& runs);
    // A file removed, or turned away: its runs go unless another file holds them.
    void RemoveFile(const std::string& path);
    void Clear();

    std::size_t FileCount() const;
    // Every run, each once, filtered or not.
    std::size_t RunCount() const;

    // The rows shown: the runs the filter lets through, in the sort's order
    // (by default newest first).
    std::size_t RowCount() const;
    const LibraryRun& RowRun(std::size_t row) const;
    // A cell as the window shows it: dates as the window writes them
    // ("16/3/24"), the run's name as the Record box gives it ("MCH-003"),
    // times and speeds as the lap list shows them, empty where the run has
    // no such entry; the file's name, and " and 2 more" when more hold it.
    std::string CellText(std::size_t row, LibraryColumn column) const;
    // The full paths of the files that hold the run of `row`, by path.
    std::vector<std::string> FilesOf(std::size_t row) const;
    // The run of `row` as its first file holds it: that path, and with
    // PlaceOf its place there (from 0).
    std::string PathOf(std::size_t row) const;
    std::size_t PlaceOf(std::size_t row) const;

    // Sorts by a column's value, not its text (the date by its real day,
    // laps as numbers); equal values keep the newest-first order.
    void SortBy(LibraryColumn column, bool ascending);
    LibraryColumn SortColumn() const;
    bool SortAscending() const;
    // Every word (split at white space, compared without regard to case)
    // must match a part of some cell of the row. Empty: every run.
    void SetFilter(std::string_view words);
    const std::string& Filter() const;
    // Type-ahead: the first row from `from` on, round past the last to the
    // first, whose cell in the sort's column starts with `prefix` (without
    // regard to case); RowCount() when none does.
    std::size_t FindRow(std::size_t from, std::string_view prefix) const;
    // "1,234 of 98,765 runs" (every run shown: "98,765 runs").
    std::string CountText() const;

    // The rows shown, in their order, as the runs CSV with a File column
    // (the full path of the first file).
    std::string RowsCsv() const;
    // The rows shown, tab-separated, each cell as shown: what `vtd library` prints.
    std::string RowsText() const;

    // Where each of `runs` may lie, by its fingerprint: for every run of the
    // model with that print, its first file and place and every other file
    // that holds it. Only candidates: ConfirmCandidates reads the files, so
    // that a model behind its files can leave a run unconfirmed but never
    // make one saved. One pass over the files holding runs again, however
    // many runs are asked about.
    RunCandidates CandidatesOf(const RecordList& runs) const;

    std::size_t MemoryUsed() const;

private:
    struct Impl;  // the model's helpers, in the source

    // Runs stay where they are put, in blocks: a growing vector would copy
    // 100,000 of them and hold twice their room while it did. A run with no
    // files is a free place.
    static constexpr std::size_t kBlockRuns = 1024;
    struct RunBlock {
        LibraryRun runs[kBlockRuns];
        std::uint64_t prints[kBlockRuns];  // RunFingerprint of each
    };
    // A block is made with nothing written in it (each place is written as
    // a run takes it), so that memory just handed over by the system is
    // not gone over twice; so it goes back as it came.
    struct BlockFree {
        void operator()(RunBlock* block) const { ::operator delete(block); }
    };
    struct File {
        std::string path;  // empty: a free place
        std::uint32_t nameAt = 0;    // where its name starts in the path
        // Brought up to date by the next sort.
        mutable std::uint32_t rank = 0;      // by path among the files
        mutable std::uint32_t nameRank = 0;  // by name, then path: the File column's order
    };
    // A file that holds a run whose first file is another.
    struct Holder {
        std::uint32_t run;
        std::uint32_t file;
        std::uint32_t number;  // the run's place in it, from 1
    };

    LibraryRun& Run(std::uint32_t id) { return m_blocks[id / kBlockRuns]->runs[id % kBlockRuns]; }
    const LibraryRun& Run(std::uint32_t id) const { return m_blocks[id / kBlockRuns]->runs[id % kBlockRuns]; }
    std::uint64_t& Print(std::uint32_t id) { return m_blocks[id / kBlockRuns]->prints[id % kBlockRuns]; }
    std::uint64_t Print(std::uint32_t id) const { return m_blocks[id / kBlockRuns]->prints[id % kBlockRuns]; }
    // The rows in sight, once the order and the filter are brought up to
    // the runs.
    const std::vector<std::uint32_t>& Shown() const;

    std::vector<File> m_files;
    std::vector<std::uint32_t> m_byPath;     // m_files' used places, by path
    std::vector<std::uint32_t> m_freeFiles;  // m_files' free places
    std::vector<std::unique_ptr<RunBlock, BlockFree>> m_blocks;
    std::uint32_t m_places = 0;              // runs' places used so far, free ones included
    std::vector<std::uint32_t> m_freeRuns;   // free places among them
    std::size_t m_runCount = 0;
    std::vector<Holder> m_holders;
    // Run places by fingerprint: open addressing, linear probing. Each slot
    // keeps the print's top half beside the place, so that a probe past
    // another run's slot reads nothing from the run blocks, and the table
    // grows or closes a gap without them.
    struct Slot {
        std::uint32_t id;
        std::uint32_t top;  // the print's top 32 bits
    };
    std::vector<Slot> m_table;
    std::size_t m_tableUsed = 0;
    // No run's place in its first file is beyond this: the most runs a file
    // has held. The sort packs places in its bits without a pass to find them.
    std::uint32_t m_mostRuns = 0;
    // Every run's place follows its first file's by path, and its own place
    // there: no place has been freed or taken again, no file has come
    // before another by path. So a first reading leaves them, its files in
    // the order of their paths, and the sort need not compare the files.
    bool m_placesInOrder = true;

    LibraryColumn m_sortColumn = LibraryColumn::Date;
    bool m_ascending = false;
    std::string m_filter;
    std::vector<std::string> m_words;  // the filter's, in lower case
    // The order and the rows are brought up to date when next read: a folder
    // read file by file sorts once, not once a file.
    mutable std::vector<std::uint32_t> m_order;  // every run, sorted
    mutable std::vector<std::uint32_t> m_rows;   // those the filter lets through; unused without one
    mutable bool m_orderStale = false;
    mutable bool m_rowsStale = false;
    mutable bool m_ranksStale = false;
};

}  // namespace vt
