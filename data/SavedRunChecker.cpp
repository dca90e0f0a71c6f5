#include "data/SavedRunChecker.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "data/ReplaceGuard.h"

namespace vt {

// A question someone waits for, before any other: which runs files other
// than one hold. Numbered, so that an answer that came too late is known.
struct SavedRunChecker::Urgent {
    std::uint64_t number = 0;
    std::optional<std::vector<std::string>> folders;  // read for it; else the candidates
    RunCandidates candidates;
    std::string file;
    RecordList runs;
};

struct SavedRunChecker::Shared {
    std::mutex mutex;
    std::condition_variable asked;
    std::optional<SavedRunQuestion> question;
    std::optional<SavedRunAnswer> answer;
    bool working = false;
    std::atomic<bool> stopped{false};
    std::optional<Urgent> urgent;
    std::uint64_t urgentNumber = 0;
    std::optional<std::pair<std::uint64_t, std::vector<bool>>> urgentAnswer;
    std::condition_variable urgentAnswered;
    // Apart from `mutex`, so that the destructor can wait for a wake in
    // progress without the thread holding up the owner's questions.
    std::mutex wakeMutex;
    Wake wake;
};

namespace {

using Shared = SavedRunChecker::Shared;

SavedRunAnswer Answer(const SavedRunQuestion& question)
{
    SavedRunAnswer answer;
    answer.tag = question.tag;
    answer.indices = question.indices;
    answer.files = ConfirmCandidates(question.runs, question.candidates);
    SameFileAs own(question.ownFile);
    for (std::size_t i = 0; i < question.runs.Count(); ++i) {
        answer.entryCounts.push_back(question.runs.At(i).entries.size());
        bool elsewhere = false;
        for (const std::string& path : answer.files[i])
            elsewhere = elsewhere || !own(path);
        answer.elsewhere.push_back(elsewhere);
    }
    return answer;
}

// Which runs a file other than the urgent question's holds.
std::vector<bool> HeldBesides(const SavedRunChecker::Urgent& urgent)
{
    std::vector<std::vector<std::string>> holding;
    if (urgent.folders) {
        // An index of its own, gone with the answer: the program keeps none.
        SavedRunIndex index;
        index.Refresh(*urgent.folders);
        holding = index.FilesHolding(urgent.runs);
    } else {
        holding = ConfirmCandidates(urgent.runs, urgent.candidates);
    }
    std::vector<bool> held(urgent.runs.Count(), false);
    SameFileAs isFile(urgent.file);
    for (std::size_t i = 0; i < holding.size(); ++i) {
        for (const std::string& path : holding[i])
            held[i] = held[i] || !isFile(path);
    }
    return held;
}

// An answer that knows of no file holding any of the runs.
SavedRunAnswer Unanswered(const SavedRunQuestion& question)
{
    SavedRunAnswer answer;
    answer.tag = question.tag;
    answer.indices = question.indices;
    answer.files.resize(question.runs.Count());
    answer.elsewhere.assign(question.runs.Count(), false);
    for (const TimingRecord& run : question.runs.Records())
        answer.entryCounts.push_back(run.entries.size());
    return answer;
}

void Work(const std::shared_ptr<Shared>& shared)
{
    for (;;) {
        SavedRunQuestion question;
        {
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->asked.wait(lock, [&] {
                return shared->stopped || shared->question.has_value() || shared->urgent.has_value();
            });
            if (shared->stopped)
                return;
            if (shared->urgent) {
                SavedRunChecker::Urgent urgent = std::move(*shared->urgent);
                shared->urgent.reset();
                lock.unlock();
                std::vector<bool> held;
                try {
                    held = HeldBesides(urgent);
                } catch (const std::bad_alloc&) {
                    // Held nowhere, as far as is known: the save asks.
                    held.assign(urgent.runs.Count(), false);
                }
                lock.lock();
                shared->urgentAnswer.emplace(urgent.number, std::move(held));
                shared->urgentAnswered.notify_all();
                continue;
            }
            question = std::move(*shared->question);
            shared->question.reset();
            shared->working = true;
        }
        SavedRunAnswer answer;
        try {
            answer = Answer(question);
        } catch (const std::bad_alloc&) {
            // Candidates or files that take more memory than there is: their
            // runs are not known to be saved.
            answer = Unanswered(question);
        }
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->stopped)
                return;
            shared->answer = std::move(answer);
            shared->working = false;
        }
        std::lock_guard<std::mutex> lock(shared->wakeMutex);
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

bool SavedRunChecker::HeldElsewhere(const RunCandidates& candidates, const std::string& file, const RecordList& runs,
                                    std::chrono::milliseconds patience, std::vector<bool>& held)
{
    return WaitHeld(Urgent{0, std::nullopt, candidates, file, runs}, patience, held);
}

bool SavedRunChecker::HeldElsewhere(const std::vector<std::string>& folders, const std::string& file,
                                    const RecordList& runs, std::chrono::milliseconds patience, std::vector<bool>& held)
{
    return WaitHeld(Urgent{0, folders, {}, file, runs}, patience, held);
}

bool SavedRunChecker::WaitHeld(Urgent urgent, std::chrono::milliseconds patience, std::vector<bool>& held)
{
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    const std::uint64_t number = ++m_shared->urgentNumber;
    urgent.number = number;
    m_shared->urgentAnswer.reset();  // one that came too late for an earlier call
    m_shared->urgent = std::move(urgent);
    m_shared->asked.notify_all();
    const bool answered = m_shared->urgentAnswered.wait_for(
        lock, patience, [&] { return m_shared->urgentAnswer && m_shared->urgentAnswer->first == number; });
    if (!answered) {
        // Not taken up yet: withdrawn. Taken up: its answer will be dropped.
        if (m_shared->urgent && m_shared->urgent->number == number)
            m_shared->urgent.reset();
        return false;
    }
    held = std::move(m_shared->urgentAnswer->second);
    m_shared->urgentAnswer.reset();
    return true;
}

bool SavedRunChecker::Busy() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->question.has_value() || m_shared->working || m_shared->answer.has_value();
}

}  // namespace vt
