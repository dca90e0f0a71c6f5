#include "data/SavedRuns.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include "data/FileSystem.h"
#include "data/RecordFile.h"

namespace vt {

namespace {

namespace fs = std::filesystem;

// Bytes 0 to 4 of a header or an entry: what the timer sent.
constexpr std::size_t kComparedBytes = 5;

bool SameBytes(const ItemBytes& a, const ItemBytes& b) { return std::equal(a.begin(), a.begin() + kComparedBytes, b.begin()); }

// FNV-1a: quick, and good enough to find candidates, which are confirmed.
struct Hash {
    std::uint64_t value = 14695981039346656037ull;
    void Add(std::uint8_t byte)
    {
        value ^= byte;
        value *= 1099511628211ull;
    }
    void Add(const ItemBytes& bytes)
    {
        for (std::size_t i = 0; i < kComparedBytes; ++i)
            Add(bytes[i]);
    }
};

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

enum class Read { Loaded, NotRecordFile, Unreadable };

Read ReadRuns(const std::string& path, RecordList& runs)
{
    std::string error;
    std::FILE* file = OpenFileForReading(path, error);
    if (file == nullptr)
        return Read::Unreadable;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
    const std::int64_t size = FileSize(file);
    if (size < 0)
        return Read::Unreadable;
    switch (ReadRecordFile(file, std::uint64_t(size), runs)) {
    case LoadStatus::Loaded:
        return Read::Loaded;
    case LoadStatus::CannotOpen:
    case LoadStatus::ReadFailed:
        return Read::Unreadable;
    case LoadStatus::TooShort:
    case LoadStatus::NotRecordFile:
    case LoadStatus::Damaged:
        break;
    }
    return Read::NotRecordFile;
}

}  // namespace

bool SameRun(const TimingRecord& a, const TimingRecord& b)
{
    if (!SameBytes(a.header.bytes, b.header.bytes) || a.entries.size() != b.entries.size())
        return false;
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        if (!SameBytes(a.entries[i].bytes, b.entries[i].bytes))
            return false;
    }
    return true;
}

std::uint64_t RunFingerprint(const TimingRecord& run)
{
    Hash hash;
    hash.Add(run.header.bytes);
    std::uint64_t count = run.entries.size();
    for (int i = 0; i < 8; ++i, count >>= 8)
        hash.Add(std::uint8_t(count));
    for (const LapEntry& entry : run.entries)
        hash.Add(entry.bytes);
    return hash.value;
}

std::string DownloadCountText(std::size_t runs, std::size_t saved)
{
    return std::to_string(runs) + (runs == 1 ? " run: " : " runs: ") + std::to_string(saved) + " already saved, " +
           std::to_string(runs - saved) + " new";
}

SavedRunIndex::Counts SavedRunIndex::Refresh(const std::string& folder)
{
    Counts counts;
    // The record files there now, by path.
    struct Found {
        std::string path;
        std::uint64_t size;
        std::int64_t modified;
    };
    std::vector<Found> found;
    std::error_code error;
    const fs::path root = PathOf(folder);
    if (!folder.empty() && fs::is_directory(root, error)) {
        // Links to folders are not followed, so no walk can loop.
        for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error)) {
            std::error_code fileError;
            if (!IsRecordFileName(it->path()) || !it->is_regular_file(fileError))
                continue;
            const std::uint64_t size = fs::file_size(it->path(), fileError);
            if (fileError)
                continue;
            const auto modified = fs::last_write_time(it->path(), fileError);
            if (fileError)
                continue;
            found.push_back({Utf8Of(it->path()), size, std::int64_t(modified.time_since_epoch().count())});
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.path < b.path; });

    std::map<std::string, std::size_t> before;
    for (std::size_t i = 0; i < m_files.size(); ++i)
        before.emplace(m_files[i].path, i);
    std::vector<File> files;
    std::vector<std::vector<std::uint64_t>> fingerprints;
    for (const Found& f : found) {
        const auto old = before.find(f.path);
        if (old != before.end() && m_files[old->second].size == f.size &&
            m_files[old->second].modified == f.modified) {
            files.push_back(m_files[old->second]);
            fingerprints.push_back(std::move(m_fingerprints[old->second]));
        } else {
            RecordList runs;
            const Read read = ReadRuns(f.path, runs);
            if (read == Read::Unreadable) {
                ++counts.unreadable;
                continue;
            }
            ++counts.read;
            File file{f.path, f.size, f.modified, read == Read::Loaded, runs.Count()};
            std::vector<std::uint64_t> prints;
            prints.reserve(runs.Count());
            for (const TimingRecord& run : runs.Records())
                prints.push_back(RunFingerprint(run));
            files.push_back(std::move(file));
            fingerprints.push_back(std::move(prints));
        }
        if (files.back().recordFile)
            ++counts.files;
        else
            ++counts.skipped;
    }
    m_files = std::move(files);
    Rebuild(fingerprints);
    m_fingerprints = std::move(fingerprints);
    return counts;
}

void SavedRunIndex::Rebuild(const std::vector<std::vector<std::uint64_t>>& fingerprints)
{
    m_runs.clear();
    for (std::size_t f = 0; f < fingerprints.size(); ++f) {
        for (std::size_t r = 0; r < fingerprints[f].size(); ++r)
            m_runs.push_back({fingerprints[f][r], std::uint32_t(f), std::uint32_t(r)});
    }
    std::sort(m_runs.begin(), m_runs.end(), [](const Run& a, const Run& b) {
        return a.fingerprint != b.fingerprint ? a.fingerprint < b.fingerprint
                                              : a.file != b.file ? a.file < b.file : a.index < b.index;
    });
}

std::size_t SavedRunIndex::MemoryUsed() const
{
    std::size_t bytes = m_files.capacity() * sizeof(File) + m_runs.capacity() * sizeof(Run) +
                        m_fingerprints.capacity() * sizeof(m_fingerprints[0]);
    for (const File& file : m_files)
        bytes += file.path.capacity();
    for (const auto& prints : m_fingerprints)
        bytes += prints.capacity() * sizeof(prints[0]);
    return bytes;
}

std::size_t SavedRunIndex::Candidates(std::uint64_t fingerprint) const
{
    const auto range = std::equal_range(m_runs.begin(), m_runs.end(), fingerprint, ByFingerprint{});
    return std::size_t(range.second - range.first);
}

std::vector<std::vector<std::string>> SavedRunIndex::FilesHolding(const RecordList& runs) const
{
    std::vector<std::vector<std::string>> holding(runs.Count());
    // A candidate's file is read once for all the runs it may hold; a file
    // changed since the refresh confirms nothing.
    std::map<std::uint32_t, std::unique_ptr<RecordList>> read;
    for (std::size_t i = 0; i < runs.Count(); ++i) {
        const TimingRecord& run = runs.At(i);
        const std::uint64_t fingerprint = RunFingerprint(run);
        auto at = std::lower_bound(m_runs.begin(), m_runs.end(), fingerprint, ByFingerprint{});
        for (; at != m_runs.end() && at->fingerprint == fingerprint; ++at) {
            const std::string& path = m_files[at->file].path;
            if (!holding[i].empty() && holding[i].back() == path)
                continue;
            auto& content = read[at->file];
            if (content == nullptr) {
                content = std::make_unique<RecordList>();
                if (ReadRuns(path, *content) != Read::Loaded)
                    content->Clear();
            }
            if (at->index < content->Count() && SameRun(content->At(at->index), run))
                holding[i].push_back(path);
        }
    }
    return holding;
}

}  // namespace vt
