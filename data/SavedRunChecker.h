// Which runs of a document the library folders hold already, confirmed on a
// thread of its own: the candidates come from the library's model, but only
// the files' bytes say that a run is there, and reading files may take a
// while that the window must answer meanwhile. The owner asks, is woken, and
// takes the answer.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/RecordList.h"
#include "data/SavedRuns.h"

namespace vt {

struct SavedRunQuestion {
    RunCandidates candidates;    // where each run may lie, for ConfirmCandidates
    std::string ownFile;         // the asker's own file: its runs count as saved, but not "elsewhere"
    std::uint64_t tag = 0;       // handed back with the answer
    std::vector<std::size_t> indices;  // where each run lies in the asker's list
    RecordList runs;             // the runs asked about, copies
};

struct SavedRunAnswer {
    std::uint64_t tag = 0;
    std::vector<std::size_t> indices;
    std::vector<std::size_t> entryCounts;  // of each run when it was asked about
    std::vector<std::vector<std::string>> files;  // holding each run, by path; empty: new
    std::vector<bool> elsewhere;  // held by a file other than the asker's own
};

class SavedRunChecker {
public:
    // Runs on the checker's thread when an answer waits; it only tells the
    // owner's thread, and is never called once the checker is destroyed.
    using Wake = std::function<void()>;

    explicit SavedRunChecker(Wake wake);
    // Returns at once; the thread ends when the file read in progress does.
    ~SavedRunChecker();
    SavedRunChecker(const SavedRunChecker&) = delete;
    SavedRunChecker& operator=(const SavedRunChecker&) = delete;

    // Replaces any question not yet taken up by the thread.
    void Ask(SavedRunQuestion question);
    // Moves the latest answer into `answer`; false when none waits.
    bool Take(SavedRunAnswer& answer);
    // Which of `runs` a record file other than `file` (under any of its
    // names) holds, of those `candidates` names. Comes before the questions
    // of Ask; waits at most `patience`, for the thread may be reading a slow
    // file. False when it did not answer in time.
    bool HeldElsewhere(const RunCandidates& candidates, const std::string& file, const RecordList& runs,
                       std::chrono::milliseconds patience, std::vector<bool>& held);
    // The same from every record file under `folders`, read for this
    // question alone: for a save before the library's model is read.
    bool HeldElsewhere(const std::vector<std::string>& folders, const std::string& file, const RecordList& runs,
                       std::chrono::milliseconds patience, std::vector<bool>& held);
    // A question is asked and its answer not yet taken.
    bool Busy() const;

    struct Shared;
    struct Urgent;

private:
    bool WaitHeld(Urgent urgent, std::chrono::milliseconds patience, std::vector<bool>& held);

    std::shared_ptr<Shared> m_shared;
};

}  // namespace vt
