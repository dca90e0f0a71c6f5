/*
 * Checks the wording that tells where a run is saved, and the checker that finds the files holding
 * a run. The checker's tests write real record files, mirror them in a LibraryModel and pass the
 * model's candidates along with the runs to Ask. The answer comes back in two steps: the checker
 * calls the wake function it was built with, and its owner then fetches the result with Take.
 * Files and model are changed separately, so the tests can tell which of the two an answer rests
 * on. The last test destroys checkers at varied moments and counts wake calls that come too late.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "data/LibraryModel.h"
#include "data/RecordFile.h"
#include "data/SavedMark.h"
#include "data/SavedRunChecker.h"

namespace vt {
namespace {

using test::Entry;
using test::Header;
using test::List;
using test::Record;
using Files = std::vector<std::string>;

TEST(SavedMark, NamesTheFirstFileByNameAndHowManyMoreHoldTheRun)
{
    struct Case {
        Files files;
        std::string text;
        // The index FirstFileByName must give. Both files of the last case are called Same.VTD, so
        // the whole path decides and "/r/a/Same.VTD" at index 1 wins.
        std::size_t first;
    } cases[] = {
        {{}, "New run", 0},
        {{"/r/Track-2024-03-15.VTD"}, "Saved in Track-2024-03-15.VTD", 0},
        // By the file's name, not its folder: "older/" sorts after "Road".
        {{"/r/older/Monday.VTD", "/r/Road.VTD", "/r/Track.VTD"}, "Saved in Monday.VTD and 2 more", 0},
        {{"/r/b/Same.VTD", "/r/a/Same.VTD"}, "Saved in Same.VTD and 1 more", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SavedInText(c.files), c.text);
        // An empty list has no first file, so only the text is checked for it.
        if (!c.files.empty()) {
            EXPECT_EQ(FirstFileByName(c.files), c.first) << c.text;
        }
    }
}

// Waits for the checker's answers as the window's thread does: woken, then taking.
class Answers {
public:
    // The returned function keeps a pointer to this object, so an Answers must outlive the checker
    // that was given it. Taking the mutex before notifying keeps a wake from slipping in between
    // Next's failed Take and the start of its wait, where it would be lost.
    SavedRunChecker::Wake Wake()
    {
        return [this] {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_woken.notify_all();
        };
    }
    // Take is the wait's condition, so an answer that is ready before the wait begins is taken at
    // once and a wake without an answer just waits on. After ten seconds the test is marked failed
    // and an empty answer is returned, so a lost wake cannot hang the test.
    SavedRunAnswer Next(SavedRunChecker& checker)
    {
        SavedRunAnswer answer;
        std::unique_lock<std::mutex> lock(m_mutex);
        EXPECT_TRUE(m_woken.wait_for(lock, std::chrono::seconds(10), [&] { return checker.Take(answer); }));
        return answer;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_woken;
};

// Runs with different numbers differ in both header and entry; the same number gives the same run
// again.
TimingRecord Saved(std::uint8_t n) { return Record(Header(0x00, 0x51, 0x03, n, 0x21), {Entry(0x01, n, 2, 3, 4)}); }

// The candidates come from the library's model; the answer from the files.
TEST(SavedRunChecker, AnswersWhichFilesHoldEachRunAndWhetherAnotherThanItsOwnDoes)
{
    test::TempDir dir;
    std::string message;
    const std::string own = test::TempDir::Utf8(dir.Path() / "own.VTD");
    const std::string other = test::TempDir::Utf8(dir.Path() / "other.VTD");
    LibraryModel model;
    for (const auto& [path, runs] : {std::pair{own, List({Saved(1), Saved(2)})}, {other, List({Saved(2)})}}) {
        ASSERT_TRUE(SaveRecordFile(path, runs, message)) << message;
        model.SetFile(path, runs);
    }

    // Declared before the checker and so destroyed after it, which the wake function's pointer
    // needs.
    Answers answers;
    SavedRunChecker checker(answers.Wake());
    SavedRunQuestion question;
    question.ownFile = own;
    question.tag = 7;
    // Tag and indices come back as they were given. These indices differ from the positions 0 to 2
    // in the list, so an answer that counted for itself would show.
    question.indices = {4, 5, 6};
    question.runs = List({Saved(1), Saved(2), Saved(3)});
    question.candidates = model.CandidatesOf(question.runs);
    checker.Ask(question);
    const SavedRunAnswer answer = answers.Next(checker);
    EXPECT_FALSE(checker.Busy());
    EXPECT_EQ(answer.tag, 7u);
    EXPECT_EQ(answer.indices, (std::vector<std::size_t>{4, 5, 6}));
    EXPECT_EQ(answer.entryCounts, (std::vector<std::size_t>{1, 1, 1}));
    // Files are in the order of their paths, not own file first: "other.VTD" sorts before
    // "own.VTD".
    EXPECT_EQ(answer.files, (std::vector<Files>{{own}, {other, own}, {}}));
    // Run 1 is only in the asker's own file and run 3 in none, so just run 2 counts as held
    // elsewhere.
    EXPECT_EQ(answer.elsewhere, (std::vector<bool>{false, true, false}));

    // A model behind the files: a file saved since holds nothing until the
    // model has it, and a file changed since no longer holds what it did.
    const std::string later = test::TempDir::Utf8(dir.Path() / "later.VTD");
    ASSERT_TRUE(SaveRecordFile(later, List({Saved(3)}), message)) << message;
    ASSERT_TRUE(SaveRecordFile(other, List({Saved(4)}), message)) << message;
    question.candidates = model.CandidatesOf(question.runs);
    checker.Ask(question);
    // The candidates still name other.VTD for run 2, but its bytes now hold run 4, so it drops
    // out. Run 3 is in later.VTD, yet no candidate leads there.
    EXPECT_EQ(answers.Next(checker).files, (std::vector<Files>{{own}, {own}, {}}));
    model.SetFile(later, List({Saved(3)}));
    question.candidates = model.CandidatesOf(question.runs);
    checker.Ask(question);
    const SavedRunAnswer caughtUp = answers.Next(checker);
    EXPECT_EQ(caughtUp.files, (std::vector<Files>{{own}, {own}, {later}}));
    EXPECT_EQ(caughtUp.elsewhere, (std::vector<bool>{false, false, true}));
}

TEST(SavedRunChecker, NeverWakesItsOwnerOnceDestroyed)
{
    test::TempDir dir;
    std::string message;
    LibraryModel model;
    RecordList runs;
    for (int f = 0; f < 50; ++f) {
        // Not "f" + std::to_string(f): GCC 12 at -O3 warns of an overlap there
        // that cannot be (its -Wrestrict on std::string).
        char name[16];
        std::snprintf(name, sizeof name, "f%d.VTD", f);
        const RecordList one = List({Saved(std::uint8_t(f))});
        ASSERT_TRUE(SaveRecordFile(test::TempDir::Utf8(dir.Path() / name), one, message));
        model.SetFile(test::TempDir::Utf8(dir.Path() / name), one);
        runs.AppendRecord() = one.At(0);
    }
    auto destroyed = std::make_shared<std::atomic<bool>>(false);
    auto late = std::make_shared<std::atomic<int>>(0);
    for (int round = 0; round < 20; ++round) {
        {
            // The flags are captured as shared pointers by value, so even a call after the round
            // would reach living objects and be counted.
            SavedRunChecker checker([destroyed, late] {
                if (*destroyed)
                    ++*late;
            });
            SavedRunQuestion question;
            question.runs = runs;
            question.candidates = model.CandidatesOf(runs);
            checker.Ask(question);
            // The pause grows from 0 to 1.9 milliseconds, so the destructor meets the check at a
            // different stage in each round.
            std::this_thread::sleep_for(std::chrono::microseconds(round * 100));
        }
        *destroyed = true;
        // The checker's scope has ended, so a wake within these 5 milliseconds is a late one.
        // Calls made while the destructor was still running are not counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        *destroyed = false;
    }
    EXPECT_EQ(*late, 0);
}

}  // namespace
}  // namespace vt
