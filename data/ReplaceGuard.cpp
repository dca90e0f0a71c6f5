/*
 * Finds the runs that replacing a list or a file would lose, and words the count of them. One
 * search goes by content, looking runs up by fingerprint; the other goes by the paths listed for
 * each run, and remembers each file comparison so that a path asks the disk once.
 */
#include "data/ReplaceGuard.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "data/SavedRuns.h"

namespace vt {

namespace {

// A plain std::string would be read in the system's narrow encoding on Windows; u8string marks the
// bytes as UTF-8.
std::filesystem::path PathOf(const std::string& utf8) { return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())); }

// The runs of a list by their fingerprints, for the same-run rule.
class RunSet {
public:
    explicit RunSet(const RecordList& runs) : m_runs(runs)
    {
        for (std::size_t i = 0; i < runs.Count(); ++i)
            Add(i);
    }
    // Run `index` of the list joins the set.
    void Add(std::size_t index) { m_byPrint.emplace(RunFingerprint(m_runs.At(index)), index); }
    bool Holds(const TimingRecord& run) const
    {
        const auto [first, last] = m_byPrint.equal_range(RunFingerprint(run));
        // An equal fingerprint only makes a candidate; SameRun decides.
        return std::any_of(first, last, [&](const auto& entry) { return SameRun(m_runs.At(entry.second), run); });
    }

private:
    // Held by reference, so the list must outlive the set, and indexes already added must keep
    // their runs.
    const RecordList& m_runs;
    std::unordered_multimap<std::uint64_t, std::size_t> m_byPrint;
};

}  // namespace

RecordList RunsDroppedBy(const RecordList& replaced, const RecordList& contents, const RecordList& deleted)
{
    const RunSet kept(contents), spared(deleted);
    RecordList dropped;
    // Grows along with `dropped`: replaced A, A, B with contents B gives A once.
    RunSet once(dropped);
    for (const TimingRecord& run : replaced.Records()) {
        if (kept.Holds(run) || spared.Holds(run) || once.Holds(run))
            continue;
        dropped.AppendRecord() = run;
        once.Add(dropped.Count() - 1);
    }
    return dropped;
}

RecordList RunsHeldOnlyBy(const std::string& file, const RecordList& runs,
                          const std::vector<std::vector<std::string>>& holding)
{
    SameFileAs isFile(file);
    RecordList only;
    for (std::size_t i = 0; i < runs.Count(); ++i) {
        // A run beyond the end of `holding` counts as held nowhere else.
        const bool elsewhere = i < holding.size() &&
                               std::any_of(holding[i].begin(), holding[i].end(),
                                           [&](const std::string& path) { return !isFile(path); });
        if (!elsewhere)
            only.AppendRecord() = runs.At(i);
    }
    return only;
}

std::string OnlyHolderText(const std::string& fileName, std::size_t count)
{
    return fileName + " holds " + std::to_string(count) + (count == 1 ? " run" : " runs") +
           " that no other record file holds";
}

bool SameFileAs::operator()(const std::string& path)
{
    if (m_file.empty())
        return false;
    if (path == m_file)
        return true;
    const auto known = m_seen.find(path);
    if (known != m_seen.end())
        return known->second;
    std::error_code error;
    // A failed comparison, as for a missing file, counts as a different file, and that answer is
    // kept too.
    const bool same = std::filesystem::equivalent(PathOf(path), PathOf(m_file), error) && !error;
    m_seen.emplace(path, same);
    return same;
}

}  // namespace vt
