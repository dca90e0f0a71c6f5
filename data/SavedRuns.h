// Runs already saved: which record files of the record folder hold a run.
// The timer keeps its runs until they are erased on it, so every download
// brings the old ones again; the files in the folder say which are new.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/FileSystem.h"
#include "data/RecordList.h"

namespace vt {

// Two runs are the same when the bytes the timer sent are: header bytes 0 to
// 4, the number of entries and bytes 0 to 4 of every entry. Byte 5 is left
// aside, since files may hold other values there.
bool SameRun(const TimingRecord& a, const TimingRecord& b);
// A 64-bit hash of the bytes SameRun compares: equal runs have equal ones.
std::uint64_t RunFingerprint(const TimingRecord& run);

// A run's bytes wherever they lie, in a file's bytes as read: its six header
// bytes and its entries, six bytes each. The rules above hold for these
// alike, so that a run need not be loaded to be compared or hashed.
struct RunBytes {
    const std::uint8_t* header;
    const std::uint8_t* entries;
    std::size_t entryCount;
};
bool SameRun(const RunBytes& a, const RunBytes& b);
std::uint64_t RunFingerprint(const RunBytes& run);

// RunFingerprint an entry at a time, in the header: a walk that reads a run's
// entries for more than its print makes the print in the same pass. A word
// per item: the products are independent of each other, so only a rotation
// and an exclusive or wait on the item before. The last step spreads every
// bit over the top ones, by which the indexes deal runs into buckets.
class RunPrinter {
public:
    RunPrinter(const std::uint8_t* header, std::size_t entryCount)
        : m_h(Mixed((Compared(header) + kOffset) * kOdd, std::uint64_t(entryCount)))
    {
    }
    // Goes on from State(), for a run that comes in pieces.
    explicit RunPrinter(std::uint64_t state) : m_h(state) {}
    std::uint64_t State() const { return m_h; }
    void Entry(const std::uint8_t* entry) { Item(Compared(entry)); }
    // An entry by its Compared word, for a walk that has it already.
    void Item(std::uint64_t compared) { m_h = Mixed(m_h, compared); }
    std::uint64_t Print() const
    {
        std::uint64_t h = m_h;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        return h ^ h >> 33;
    }

    // Bytes 0 to 4 of a header or an entry, what the timer sent, as one word.
    static std::uint64_t Compared(const std::uint8_t* item)
    {
        std::uint32_t low;
        std::memcpy(&low, item, 4);
        return low | std::uint64_t(item[4]) << 32;
    }
    static std::uint64_t Mixed(std::uint64_t h, std::uint64_t word)
    {
        return std::rotl(h, 23) ^ (word + kOffset) * kOdd;
    }

private:
    static constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ull, kOffset = 0x2545F4914F6CDD1Dull;
    std::uint64_t m_h;
};

// What a download brought, as the status bar and `vtd download` say it:
// "12 runs: 9 already saved, 3 new".
std::string DownloadCountText(std::size_t runs, std::size_t saved);

// The record files under `folders`, their subfolders included, in the order
// of their paths (UTF-8, each starting with its folder's name as given):
// files whose names end in ".VTD" in any case; links to files followed, to
// folders not, so that no walk can loop. A folder listed under two names, or
// inside another, is walked once.
struct RecordFileListing {
    std::vector<std::string> files;
    std::size_t notFiles = 0;           // named so, but a folder, a pipe, a socket, a link to nothing
    std::size_t unreadableFolders = 0;  // folders that could not be read (to their end)
    std::vector<std::string> folders;   // every folder walked, the given ones included (UTF-8)
};
RecordFileListing ListRecordFiles(const std::vector<std::string>& folders);
// Whether a path (UTF-8) is named as a record file, as that walk tells them.
bool IsRecordFileName(const std::string& path);

// Where a run may lie: one of a list of record files, and its place there
// (from 0), as an index found it by the run's fingerprint.
struct RunPlace {
    std::uint32_t file;
    std::uint32_t place;
};
struct RunCandidates {
    std::vector<std::string> files;             // UTF-8 paths
    std::vector<std::vector<RunPlace>> places;  // for each run asked about
};
// For each of `runs`, the files that hold it at one of its candidate places
// (UTF-8 paths, in the order of their paths); empty for a new run. What the
// files hold now decides, not what an index saw in them once: a stale place
// only leaves a run unconfirmed. Each file is walked once for all its
// candidates; a file that no longer reads whole as a record file confirms
// nothing. A run asked again (the same run by SameRun) takes the answer of
// its first copy, and so that copy's candidates.
std::vector<std::vector<std::string>> ConfirmCandidates(const RecordList& runs, const RunCandidates& candidates);

// The runs of the record files under some folders, their subfolders
// included (files whose names end in ".VTD" in any case; links to files
// followed, to folders not). Only a run's fingerprint and where it lies are
// kept; a run found by its fingerprint is confirmed against the file's bytes.
class SavedRunIndex {
public:
    struct Counts {
        std::size_t files = 0;           // record files indexed
        std::size_t read = 0;            // files read by this refresh
        std::size_t notRecordFiles = 0;  // named so, but of another kind
        std::size_t damaged = 0;         // record files that end before their records do
        std::size_t tooLarge = 0;        // larger than any record file: not read
        std::size_t notFiles = 0;        // named so, but a folder, a pipe, a socket, a link to nothing
        std::size_t unreadable = 0;      // could not be read: tried again next time
        std::size_t unreadableFolders = 0;  // folders that could not be read (to their end)
    };
    // What a file of the folder turned out to be.
    enum class Kind : std::uint8_t { RecordFile, NotRecordFile, Damaged, TooLarge, Unreadable };

    // Brings the index up to the folders: files new or changed since the
    // last refresh (by size and modification time) are read, removed ones
    // are forgotten. A missing folder holds nothing; a folder inside another
    // of them (or the same one again) adds no file twice. The counts are of
    // all the folders together.
    Counts Refresh(const std::vector<std::string>& folders);
    Counts Refresh(const std::string& folder) { return Refresh(std::vector<std::string>{folder}); }

    // For each run of `runs`, the files that hold it (UTF-8 paths, in the
    // order of their paths); empty for a new run.
    std::vector<std::vector<std::string>> FilesHolding(const RecordList& runs) const;

    // How many indexed runs have this fingerprint: the quick look, in memory,
    // before FilesHolding confirms them against their files.
    std::size_t Candidates(std::uint64_t fingerprint) const;

    std::size_t RunCount() const { return m_runs.size(); }
    // Bytes the index holds, its files' paths included.
    std::size_t MemoryUsed() const;

private:
    struct File {
        std::string path;
        FileStamp stamp;  // when it was read
        Kind kind = Kind::NotRecordFile;
    };
    struct Run {
        std::uint64_t fingerprint;
        std::uint32_t file;
        std::uint32_t index;  // in its file
    };
    struct ByFingerprint {
        bool operator()(const Run& r, std::uint64_t value) const { return r.fingerprint < value; }
        bool operator()(std::uint64_t value, const Run& r) const { return value < r.fingerprint; }
    };
    template <class ForEachRun>
    static std::vector<Run> SortedRuns(std::size_t most, ForEachRun forEachRun);

    std::vector<File> m_files;  // in the order of their paths
    std::vector<Run> m_runs;    // by fingerprint, then by file and index
};

// What a refresh passed over, by kind, in one line: "3 files skipped: 1
// damaged, 1 too large, 1 not a file"; empty when nothing was.
std::string SkippedText(const SavedRunIndex::Counts& counts);

}  // namespace vt
