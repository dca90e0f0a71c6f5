#include "data/SavedRuns.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unordered_map>

#include "data/FileSystem.h"
#include "data/RecordFile.h"

namespace vt {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kItemSize = 6;

using RunView = RunBytes;

std::uint64_t Compared(const std::uint8_t* item) { return RunPrinter::Compared(item); }

RunView ViewOf(const TimingRecord& run)
{
    return {run.header.bytes.data(), reinterpret_cast<const std::uint8_t*>(run.entries.data()), run.entries.size()};
}

bool Same(const RunView& a, const RunView& b)
{
    if (a.entryCount != b.entryCount || Compared(a.header) != Compared(b.header))
        return false;
    for (std::size_t i = 0; i < a.entryCount * kItemSize; i += kItemSize) {
        if (Compared(a.entries + i) != Compared(b.entries + i))
            return false;
    }
    return true;
}

// In three steps, as a file's runs come in pieces: RunPrinter's, kept in a
// word between the pieces.
std::uint64_t PrintStart(const std::uint8_t* header, std::size_t entryCount)
{
    return RunPrinter(header, entryCount).State();
}

std::uint64_t PrintEntries(std::uint64_t h, const std::uint8_t* entries, std::size_t count)
{
    RunPrinter printer(h);
    for (std::size_t i = 0; i < count * kItemSize; i += kItemSize)
        printer.Entry(entries + i);
    return printer.State();
}

std::uint64_t PrintEnd(std::uint64_t h) { return RunPrinter(h).Print(); }

std::uint64_t Fingerprint(const RunView& run)
{
    return PrintEnd(PrintEntries(PrintStart(run.header, run.entryCount), run.entries, run.entryCount));
}

fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Utf8Of(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool IsRecordFileName(const fs::path& path)
{
    std::string extension = Utf8Of(path.extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return extension == ".VTD";
}

// Walks the file's runs: a file of the usual size read whole into `bytes`,
// which a caller reuses from file to file, a larger one in pieces, so that
// a file's memory is never more than that whatever it declares. `stamp` is
// the file's when it was opened. A file larger than any record file is not
// read at all.
constexpr std::uint64_t kMostReadWhole = 1 << 20;

SavedRunIndex::Kind WalkRuns(const std::string& path, FileStamp& stamp, std::vector<std::uint8_t>& bytes,
                             RecordVisitor& visitor)
{
    using Kind = SavedRunIndex::Kind;
    std::string error;
    std::FILE* file = OpenFileForReading(path, error, stamp);
    if (file == nullptr)
        return Kind::Unreadable;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
    if (stamp.size > kMostRecordFileBytes)
        return Kind::TooLarge;
    LoadStatus status;
    if (stamp.size <= kMostReadWhole) {
        // Straight into `bytes`, not through the stream's own buffer.
        std::setvbuf(file, nullptr, _IONBF, 0);
        bytes.resize(std::size_t(stamp.size));
        const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
        status = WalkRecordBytes(bytes.data(), got, visitor);
    } else {
        status = WalkRecordFile(file, stamp.size, visitor);
    }
    if (status == LoadStatus::ReadFailed || std::ferror(file))
        return Kind::Unreadable;
    switch (status) {
    case LoadStatus::Loaded: return Kind::RecordFile;
    case LoadStatus::Damaged: return Kind::Damaged;
    case LoadStatus::TooLarge: return Kind::TooLarge;
    default: return Kind::NotRecordFile;
    }
}

// The fingerprint of each run of a file, in its order.
class Fingerprints : public RecordVisitor {
public:
    explicit Fingerprints(std::deque<std::uint64_t>& prints) : m_prints(prints) {}
    void Record(const std::uint8_t* header, std::size_t entryCount) override
    {
        End();
        m_print = PrintStart(header, entryCount);
        m_open = true;
    }
    void Entries(const std::uint8_t* entries, std::size_t count) override
    {
        m_print = PrintEntries(m_print, entries, count);
    }
    void End()
    {
        if (m_open)
            m_prints.push_back(PrintEnd(m_print));
        m_open = false;
    }

private:
    std::deque<std::uint64_t>& m_prints;
    std::uint64_t m_print = 0;
    bool m_open = false;
};

// Whether the runs of a file at the places the index names are the runs
// asked about, compared as the file's pieces go by.
struct Candidate {
    std::uint32_t place;  // the run's place in the file
    std::size_t asked;    // the run asked about
    bool same = false;
};

class Confirmation : public RecordVisitor {
public:
    Confirmation(std::vector<Candidate>& candidates, const std::vector<RunView>& asked)
        : m_candidates(candidates), m_asked(asked)
    {
    }
    void Record(const std::uint8_t* header, std::size_t entryCount) override
    {
        const std::size_t place = m_next++;
        m_first = m_last;
        while (m_first < m_candidates.size() && m_candidates[m_first].place < place)
            ++m_first;
        for (m_last = m_first; m_last < m_candidates.size() && m_candidates[m_last].place == place; ++m_last) {
            const RunView& run = m_asked[m_candidates[m_last].asked];
            m_candidates[m_last].same = run.entryCount == entryCount && Compared(run.header) == Compared(header);
        }
        m_compared = 0;
    }
    void Entries(const std::uint8_t* entries, std::size_t count) override
    {
        for (std::size_t c = m_first; c < m_last; ++c) {
            Candidate& candidate = m_candidates[c];
            const std::uint8_t* own = m_asked[candidate.asked].entries + m_compared * kItemSize;
            for (std::size_t i = 0; candidate.same && i < count * kItemSize; i += kItemSize)
                candidate.same = Compared(own + i) == Compared(entries + i);
        }
        m_compared += count;
    }

private:
    std::vector<Candidate>& m_candidates;  // by place
    const std::vector<RunView>& m_asked;
    std::size_t m_next = 0;
    std::size_t m_first = 0, m_last = 0;  // the candidates at the run going by
    std::size_t m_compared = 0;           // of its entries
};

// The runs asked about, with the first copy of each: a run asked again (a
// document holding it twice, or thousands of times) takes the first one's
// answer. Asked once per copy, each copy would be a candidate at every place
// a file holds it, and the candidates would grow as the square of the copies.
struct Asked {
    std::vector<RunView> views;
    std::vector<std::uint64_t> prints;
    std::vector<std::size_t> first;  // of each run, the first copy of it asked
};

Asked AskedOf(const RecordList& runs)
{
    Asked asked;
    asked.views.reserve(runs.Count());
    asked.prints.reserve(runs.Count());
    asked.first.resize(runs.Count());
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> byPrint;
    for (std::size_t i = 0; i < runs.Count(); ++i) {
        asked.views.push_back(ViewOf(runs.At(i)));
        asked.prints.push_back(Fingerprint(asked.views.back()));
        std::vector<std::size_t>& same = byPrint[asked.prints.back()];
        const auto first = std::find_if(same.begin(), same.end(),
                                        [&](std::size_t j) { return Same(asked.views[j], asked.views[i]); });
        asked.first[i] = first != same.end() ? *first : i;
        if (first == same.end())
            same.push_back(i);
    }
    return asked;
}

// The candidates of one file: each file is walked once for all the runs it
// may hold.
struct FileCandidates {
    const std::string* path;
    std::vector<Candidate> candidates;
};

std::vector<std::vector<std::string>> Confirm(const Asked& asked, std::vector<FileCandidates>& byFile)
{
    const std::size_t count = asked.views.size();
    std::vector<std::vector<std::string>> holding(count);
    // In the order of their paths, so that each run's files come so too.
    std::sort(byFile.begin(), byFile.end(),
              [](const FileCandidates& a, const FileCandidates& b) { return *a.path < *b.path; });
    std::vector<std::uint8_t> bytes;
    for (FileCandidates& file : byFile) {
        std::vector<Candidate>& here = file.candidates;
        std::sort(here.begin(), here.end(), [](const Candidate& a, const Candidate& b) {
            return a.place != b.place ? a.place < b.place : a.asked < b.asked;
        });
        Confirmation visitor(here, asked.views);
        FileStamp stamp;
        if (WalkRuns(*file.path, stamp, bytes, visitor) != SavedRunIndex::Kind::RecordFile)
            continue;
        for (const Candidate& candidate : here) {
            std::vector<std::string>& files = holding[candidate.asked];
            if (candidate.same && (files.empty() || files.back() != *file.path))
                files.push_back(*file.path);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (asked.first[i] != i)
            holding[i] = holding[asked.first[i]];
    }
    return holding;
}

}  // namespace

std::vector<std::vector<std::string>> ConfirmCandidates(const RecordList& runs, const RunCandidates& candidates)
{
    const Asked asked = AskedOf(runs);
    std::vector<FileCandidates> byFile(candidates.files.size());
    for (std::size_t f = 0; f < byFile.size(); ++f)
        byFile[f].path = &candidates.files[f];
    for (std::size_t i = 0; i < runs.Count() && i < candidates.places.size(); ++i) {
        if (asked.first[i] != i)
            continue;
        for (const RunPlace& at : candidates.places[i]) {
            if (at.file < byFile.size())
                byFile[at.file].candidates.push_back({at.place, i});
        }
    }
    std::erase_if(byFile, [](const FileCandidates& file) { return file.candidates.empty(); });
    return Confirm(asked, byFile);
}

bool SameRun(const TimingRecord& a, const TimingRecord& b) { return Same(ViewOf(a), ViewOf(b)); }

std::uint64_t RunFingerprint(const TimingRecord& run) { return Fingerprint(ViewOf(run)); }

bool SameRun(const RunBytes& a, const RunBytes& b) { return Same(a, b); }

std::uint64_t RunFingerprint(const RunBytes& run) { return Fingerprint(run); }

std::string DownloadCountText(std::size_t runs, std::size_t saved)
{
    return std::to_string(runs) + (runs == 1 ? " run: " : " runs: ") + std::to_string(saved) + " already saved, " +
           std::to_string(runs - saved) + " new";
}

std::string SkippedText(const SavedRunIndex::Counts& counts)
{
    const std::pair<std::size_t, const char*> kinds[] = {
        {counts.damaged, "damaged"},           {counts.notRecordFiles, "not a record file"},
        {counts.tooLarge, "too large"},        {counts.notFiles, "not a file"},
        {counts.unreadable, "cannot be read"},
    };
    std::size_t files = 0;
    std::string each;
    for (const auto& [count, kind] : kinds) {
        if (count == 0)
            continue;
        files += count;
        each += (each.empty() ? "" : ", ") + std::to_string(count) + " " + kind;
    }
    std::string text;
    if (files > 0)
        text = std::to_string(files) + (files == 1 ? " file" : " files") + " skipped: " + each;
    if (counts.unreadableFolders > 0)
        text += (text.empty() ? "" : "; ") + std::to_string(counts.unreadableFolders) +
                (counts.unreadableFolders == 1 ? " folder" : " folders") + " skipped: cannot be read";
    return text;
}

namespace {

// The folders to walk: each that is a folder now, but none that another of
// them holds, by the names their links lead to (a folder listed under two
// names, or inside another through a link, is walked once). The walk itself
// starts from the name as given, which the files' paths keep.
std::vector<fs::path> WalkedRoots(const std::vector<std::string>& folders)
{
    struct Root {
        fs::path given, real;
    };
    std::vector<Root> roots;
    for (const std::string& folder : folders) {
        std::error_code error;
        const fs::path root = PathOf(folder);
        if (folder.empty() || !fs::is_directory(root, error))
            continue;
        fs::path real = fs::canonical(root, error);
        if (error)
            real = fs::absolute(root, error).lexically_normal();
        roots.push_back({root, std::move(real)});
    }
    if (roots.size() == 1)
        return {roots.front().given};
    const auto same = [](const fs::path& a, const fs::path& b) {
#ifdef _WIN32
        // The names as given may differ in case from the folder's own.
        const std::wstring x = a.native(), y = b.native();
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](wchar_t p, wchar_t q) {
            const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c + (L'a' - L'A')) : c; };
            return lower(p) == lower(q);
        });
#else
        return a == b;
#endif
    };
    const auto holds = [&same](const fs::path& outer, const fs::path& inner) {
        auto i = inner.begin();
        for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
            if (o->empty())
                continue;  // a trailing separator's
            if (i == inner.end() || !same(*o, *i))
                return false;
        }
        return true;
    };
    std::vector<fs::path> walked;
    for (std::size_t r = 0; r < roots.size(); ++r) {
        bool held = false;
        for (std::size_t o = 0; o < roots.size() && !held; ++o) {
            // Of two that are the same folder, the first listed is walked.
            const bool alike = holds(roots[o].real, roots[r].real) && holds(roots[r].real, roots[o].real);
            held = o != r && (alike ? o < r : holds(roots[o].real, roots[r].real));
        }
        if (!held)
            walked.push_back(roots[r].given);
    }
    return walked;
}

}  // namespace

bool IsRecordFileName(const std::string& path) { return IsRecordFileName(PathOf(path)); }

RecordFileListing ListRecordFiles(const std::vector<std::string>& folders)
{
    RecordFileListing listing;
    std::error_code error;
    for (const fs::path& root : WalkedRoots(folders)) {
        std::vector<fs::path> walk{root};
        while (!walk.empty()) {
            const fs::path here = std::move(walk.back());
            walk.pop_back();
            fs::directory_iterator it(here, error), end;
            if (error) {
                ++listing.unreadableFolders;
                continue;
            }
            listing.folders.push_back(Utf8Of(here));
            for (; !error && it != end; it.increment(error)) {
                std::error_code entryError;
                const bool link = it->is_symlink(entryError);
                if (!link && it->is_directory(entryError))
                    walk.push_back(it->path());
                if (!IsRecordFileName(it->path()))
                    continue;
                if (it->is_regular_file(entryError))
                    listing.files.push_back(Utf8Of(it->path()));
                else
                    ++listing.notFiles;
            }
            if (error)
                ++listing.unreadableFolders;  // it could not be read to its end
        }
    }
    std::sort(listing.files.begin(), listing.files.end());
    return listing;
}

SavedRunIndex::Counts SavedRunIndex::Refresh(const std::vector<std::string>& folders)
{
    Counts counts;
    // The record files there now, by path; what bears the name and is no
    // file is counted.
    const RecordFileListing listing = ListRecordFiles(folders);
    counts.notFiles = listing.notFiles;
    counts.unreadableFolders = listing.unreadableFolders;
    std::vector<File> found;
    found.reserve(listing.files.size());
    for (const std::string& path : listing.files)
        found.push_back({path, {}, Kind::NotRecordFile});

    // Both lists are in the order of their paths. A file known before is
    // asked for its stamp, and keeps its runs (under its new place in the
    // list) while that is as it was; any other is read, which gives its stamp.
    constexpr std::uint32_t kGone = std::uint32_t(-1);
    std::vector<std::uint32_t> placeOf(m_files.size(), kGone);
    std::vector<File> files;
    files.reserve(found.size());
    // The fingerprints of the files read now, file after file, in blocks that
    // stay where they are: a vector would copy them as it grew, and take
    // twice the memory.
    std::deque<std::uint64_t> prints;
    std::vector<std::pair<std::uint32_t, std::size_t>> readFiles;  // place, runs
    std::vector<std::uint8_t> bytes;
    auto old = m_files.begin();
    for (File& file : found) {
        while (old != m_files.end() && old->path < file.path)
            ++old;
        const auto place = std::uint32_t(files.size());
        if (old != m_files.end() && old->path == file.path && RegularFileStamp(file.path, file.stamp) &&
            file.stamp == old->stamp) {
            file.kind = old->kind;
            placeOf[std::size_t(old - m_files.begin())] = place;
        } else {
            const std::size_t before = prints.size();
            Fingerprints visitor(prints);
            const Kind kind = WalkRuns(file.path, file.stamp, bytes, visitor);
            visitor.End();
            // Runs seen before a damage was found are no file's.
            if (kind != Kind::RecordFile)
                prints.resize(before);
            if (kind == Kind::Unreadable) {
                ++counts.unreadable;
                continue;
            }
            ++counts.read;
            file.kind = kind;
            readFiles.emplace_back(place, prints.size() - before);
        }
        switch (file.kind) {
        case Kind::RecordFile: ++counts.files; break;
        case Kind::Damaged: ++counts.damaged; break;
        case Kind::TooLarge: ++counts.tooLarge; break;
        default: ++counts.notRecordFiles; break;
        }
        files.push_back(std::move(file));
    }
    if (counts.read == 0 && files.size() == m_files.size())
        return counts;  // nothing changed

    m_runs = SortedRuns(m_runs.size() + prints.size(), [&](auto take) {
        for (const Run& run : m_runs) {
            if (placeOf[run.file] != kGone)
                take(Run{run.fingerprint, placeOf[run.file], run.index});
        }
        auto print = prints.begin();
        for (const auto& [place, count] : readFiles) {
            for (std::size_t i = 0; i < count; ++i)
                take(Run{*print++, place, std::uint32_t(i)});
        }
    });
    m_files = std::move(files);
    return counts;
}

// Fingerprints are uniform: runs are dealt into buckets by their top bits, a
// few to a bucket, and each bucket is sorted on its own. `forEachRun(take)`
// hands every run to `take`, the same each time; there are at most `most`.
template <class ForEachRun>
std::vector<SavedRunIndex::Run> SavedRunIndex::SortedRuns(std::size_t most, ForEachRun forEachRun)
{
    const int bits = std::min(int(std::bit_width(most / 4)), 20);
    auto bucketOf = [bits](const Run& r) { return bits == 0 ? 0 : std::size_t(r.fingerprint >> (64 - bits)); };
    std::vector<std::size_t> end((std::size_t(1) << bits) + 1);
    forEachRun([&](const Run& r) { ++end[bucketOf(r) + 1]; });
    for (std::size_t b = 1; b < end.size(); ++b)
        end[b] += end[b - 1];
    // Dealing moves each bucket's start on to its end.
    std::vector<Run> runs(end.back());
    forEachRun([&](const Run& r) { runs[end[bucketOf(r)]++] = r; });
    std::size_t begin = 0;
    for (std::size_t b = 0; b + 1 < end.size(); begin = end[b++]) {
        if (end[b] - begin > 1)
            std::sort(runs.begin() + std::ptrdiff_t(begin), runs.begin() + std::ptrdiff_t(end[b]),
                      [](const Run& x, const Run& y) {
                          return x.fingerprint != y.fingerprint ? x.fingerprint < y.fingerprint
                                 : x.file != y.file             ? x.file < y.file
                                                                : x.index < y.index;
                      });
    }
    return runs;
}

std::size_t SavedRunIndex::MemoryUsed() const
{
    std::size_t bytes = m_files.capacity() * sizeof(File) + m_runs.capacity() * sizeof(Run);
    for (const File& file : m_files)
        bytes += file.path.capacity();
    return bytes;
}

std::size_t SavedRunIndex::Candidates(std::uint64_t fingerprint) const
{
    const auto range = std::equal_range(m_runs.begin(), m_runs.end(), fingerprint, ByFingerprint{});
    return std::size_t(range.second - range.first);
}

std::vector<std::vector<std::string>> SavedRunIndex::FilesHolding(const RecordList& runs) const
{
    const Asked asked = AskedOf(runs);
    // The files that may hold a run, each once, with their candidates.
    constexpr std::uint32_t kUnnamed = std::uint32_t(-1);
    std::vector<std::uint32_t> slot(m_files.size(), kUnnamed);
    std::vector<FileCandidates> byFile;
    for (std::size_t i = 0; i < runs.Count(); ++i) {
        if (asked.first[i] != i)
            continue;
        auto at = std::lower_bound(m_runs.begin(), m_runs.end(), asked.prints[i], ByFingerprint{});
        for (; at != m_runs.end() && at->fingerprint == asked.prints[i]; ++at) {
            if (slot[at->file] == kUnnamed) {
                slot[at->file] = std::uint32_t(byFile.size());
                byFile.push_back({&m_files[at->file].path, {}});
            }
            byFile[slot[at->file]].candidates.push_back({at->index, i});
        }
    }
    return Confirm(asked, byFile);
}

}  // namespace vt
