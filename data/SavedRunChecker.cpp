/*
 * Answers questions about saved runs on one detached thread, through a slot for one question and a
 * slot for one answer. Ask fills the first slot and signals; Work empties it, computes with the
 * mutex free, fills the second and calls the wake, after which Take can fetch the answer. A newer
 * question or answer replaces one still waiting. The thread shares ownership of this state, which
 * therefore outlives the checker if a folder read is still running.
 */
#include "data/SavedRunChecker.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace vt {

struct SavedRunChecker::Shared {
    std::mutex mutex;
    std::condition_variable asked;
    std::optional<SavedRunQuestion> question;
    std::optional<SavedRunAnswer> answer;
    bool working = false;
    // Atomic because the destructor sets it under `mutex` while Work also reads it under
    // `wakeMutex` alone.
    std::atomic<bool> stopped{false};
    // Apart from `mutex`, so that the destructor can wait for a wake in
    // progress without the thread holding up the owner's questions.
    std::mutex wakeMutex;
    Wake wake;
};

namespace {

using Shared = SavedRunChecker::Shared;

std::filesystem::path PathOf(const std::string& utf8) { return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())); }

// Whether any of `files` is another file than `own` (links and spellings of
// the same file are the same file).
class OwnFile {
public:
    explicit OwnFile(const std::string& own) : m_own(own) {}
    bool IsOwn(const std::string& path)
    {
        if (m_own.empty())
            return false;
        if (path == m_own)
            return true;
        const auto known = m_seen.find(path);
        if (known != m_seen.end())
            return known->second;
        std::error_code error;
        // A failed comparison, as when a file is gone, counts as another file. The result is kept
        // for this question only, since each Answer builds a new OwnFile.
        const bool same = std::filesystem::equivalent(PathOf(path), PathOf(m_own), error) && !error;
        m_seen.emplace(path, same);
        return same;
    }

private:
    std::string m_own;
    std::map<std::string, bool> m_seen;
};

SavedRunAnswer Answer(SavedRunIndex& index, std::string& indexedFolder, SavedRunIndex::Counts& counts,
                      const SavedRunQuestion& question)
{
    // A changed folder forces a refresh even when none was asked for; otherwise `counts` still
    // holds the last refresh's numbers.
    if (question.refresh || question.folder != indexedFolder) {
        counts = index.Refresh(question.folder);
        indexedFolder = question.folder;
    }
    SavedRunAnswer answer;
    answer.tag = question.tag;
    answer.indices = question.indices;
    answer.counts = counts;
    answer.files = index.FilesHolding(question.runs);
    OwnFile own(question.ownFile);
    for (std::size_t i = 0; i < question.runs.Count(); ++i) {
        answer.entryCounts.push_back(question.runs.At(i).entries.size());
        bool elsewhere = false;
        // Holders {own, other} give true and {own} alone false; without an own file, one holder is
        // enough.
        for (const std::string& path : answer.files[i])
            elsewhere = elsewhere || !own.IsOwn(path);
        answer.elsewhere.push_back(elsewhere);
    }
    return answer;
}

void Work(const std::shared_ptr<Shared>& shared)
{
    SavedRunIndex index;
    std::string indexedFolder;
    SavedRunIndex::Counts counts;
    for (;;) {
        SavedRunQuestion question;
        {
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->asked.wait(lock, [&] { return shared->stopped || shared->question.has_value(); });
            if (shared->stopped)
                return;
            question = std::move(*shared->question);
            shared->question.reset();
            // Set under the same lock that empties the question slot, so Busy sees no gap between
            // the two.
            shared->working = true;
        }
        SavedRunAnswer answer = Answer(index, indexedFolder, counts, question);
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->stopped)
                return;
            shared->answer = std::move(answer);
            shared->working = false;
        }
        std::lock_guard<std::mutex> lock(shared->wakeMutex);
        // Tested again under `wakeMutex`: the destructor sets `stopped` before it takes this
        // mutex, so a wake either ends before the destructor returns or is not made. The wake
        // itself must not destroy the checker, which would lock this mutex twice on one thread.
        if (!shared->stopped)
            shared->wake();
    }
}

}  // namespace

SavedRunChecker::SavedRunChecker(Wake wake) : m_shared(std::make_shared<Shared>())
{
    m_shared->wake = std::move(wake);
    // Detached: a folder on a stalled drive must not hold up the program's exit.
    std::thread(Work, m_shared).detach();
}

SavedRunChecker::~SavedRunChecker()
{
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->stopped = true;
    }
    m_shared->asked.notify_all();
    std::lock_guard<std::mutex> wakeDone(m_shared->wakeMutex);
}

void SavedRunChecker::Ask(SavedRunQuestion question)
{
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        // An earlier question's answer may still be waiting or in progress and reach Take first;
        // its tag tells them apart.
        m_shared->question = std::move(question);
    }
    m_shared->asked.notify_all();
}

bool SavedRunChecker::Take(SavedRunAnswer& answer)
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    if (!m_shared->answer)
        return false;
    answer = std::move(*m_shared->answer);
    m_shared->answer.reset();
    return true;
}

bool SavedRunChecker::Busy() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->question.has_value() || m_shared->working || m_shared->answer.has_value();
}

}  // namespace vt
