// Which runs of a document the library folders hold already, worked out on a
// thread of its own: reading folders of record files may take a while, and
// the window must answer meanwhile. The thread keeps the index between
// questions; the owner asks, is woken, and takes the answer.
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
    std::vector<std::string> folders;  // the library folders (UTF-8)
    bool refresh = true;         // read the folders again first; else use the index as it is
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
    SavedRunIndex::Counts counts;  // of the last refresh
};

class SavedRunChecker {
public:
    // Runs on the checker's thread when an answer waits; it only tells the
    // owner's thread, and is never called once the checker is destroyed.
    using Wake = std::function<void()>;

    explicit SavedRunChecker(Wake wake);
    // Returns at once; the thread ends when the folder read in progress does.
    ~SavedRunChecker();
    SavedRunChecker(const SavedRunChecker&) = delete;
    SavedRunChecker& operator=(const SavedRunChecker&) = delete;

    // Replaces any question not yet taken up by the thread.
    void Ask(SavedRunQuestion question);
    // Moves the latest answer into `answer`; false when none waits.
    bool Take(SavedRunAnswer& answer);
    // Which of `runs` a record file under `folders` holds other than `file`
    // (under any of its names), from the index brought up to the folders
    // first. Comes before the questions of Ask; waits at most `patience`,
    // for the thread may be reading a slow folder. False when it did not
    // answer in time.
    bool HeldElsewhere(const std::vector<std::string>& folders, const std::string& file, const RecordList& runs,
                       std::chrono::milliseconds patience, std::vector<bool>& held);
    // A question is asked and its answer not yet taken.
    bool Busy() const;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

}  // namespace vt
