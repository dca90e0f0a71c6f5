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
        if (!c.files.empty()) {
            EXPECT_EQ(FirstFileByName(c.files), c.first) << c.text;
        }
    }
}

// Waits for the checker's answers as the window's thread does: woken, then taking.
class Answers {
public:
    SavedRunChecker::Wake Wake()
    {
        return [this] {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_woken.notify_all();
        };
    }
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

TimingRecord Saved(std::uint8_t n) { return Record(Header(0x00, 0x51, 0x03, n, 0x21), {Entry(0x01, n, 2, 3, 4)}); }

TEST(SavedRunChecker, AnswersWhichFilesHoldEachRunAndWhetherAnotherThanItsOwnDoes)
{
    test::TempDir dir;
    std::string message;
    const std::string own = test::TempDir::Utf8(dir.Path() / "own.VTD");
    const std::string other = test::TempDir::Utf8(dir.Path() / "other.VTD");
    ASSERT_TRUE(SaveRecordFile(own, List({Saved(1), Saved(2)}), message)) << message;
    ASSERT_TRUE(SaveRecordFile(other, List({Saved(2)}), message)) << message;

    Answers answers;
    SavedRunChecker checker(answers.Wake());
    SavedRunQuestion question;
    question.folders = {test::TempDir::Utf8(dir.Path())};
    question.ownFile = own;
    question.tag = 7;
    question.indices = {4, 5, 6};
    question.runs = List({Saved(1), Saved(2), Saved(3)});
    checker.Ask(question);
    const SavedRunAnswer answer = answers.Next(checker);
    EXPECT_FALSE(checker.Busy());
    EXPECT_EQ(answer.tag, 7u);
    EXPECT_EQ(answer.indices, (std::vector<std::size_t>{4, 5, 6}));
    EXPECT_EQ(answer.entryCounts, (std::vector<std::size_t>{1, 1, 1}));
    EXPECT_EQ(answer.files, (std::vector<Files>{{own}, {other, own}, {}}));
    EXPECT_EQ(answer.elsewhere, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(answer.counts.files, 2u);

    // Without a refresh the index stays as it was: a file saved since is
    // seen only when the folder is read again.
    ASSERT_TRUE(SaveRecordFile(test::TempDir::Utf8(dir.Path() / "later.VTD"), List({Saved(3)}), message)) << message;
    question.refresh = false;
    question.indices = {0};
    question.runs = List({Saved(3)});
    checker.Ask(question);
    EXPECT_EQ(answers.Next(checker).files, (std::vector<Files>{{}}));
    question.refresh = true;
    checker.Ask(question);
    EXPECT_EQ(answers.Next(checker).files.at(0).size(), 1u);
}

TEST(SavedRunChecker, NeverWakesItsOwnerOnceDestroyed)
{
    test::TempDir dir;
    std::string message;
    for (int f = 0; f < 50; ++f) {
        // Not "f" + std::to_string(f): GCC 12 at -O3 warns of an overlap there
        // that cannot be (its -Wrestrict on std::string).
        char name[16];
        std::snprintf(name, sizeof name, "f%d.VTD", f);
        ASSERT_TRUE(SaveRecordFile(test::TempDir::Utf8(dir.Path() / name), List({Saved(std::uint8_t(f))}), message));
    }
    auto destroyed = std::make_shared<std::atomic<bool>>(false);
    auto late = std::make_shared<std::atomic<int>>(0);
    for (int round = 0; round < 20; ++round) {
        {
            SavedRunChecker checker([destroyed, late] {
                if (*destroyed)
                    ++*late;
            });
            SavedRunQuestion question;
            question.folders = {test::TempDir::Utf8(dir.Path())};
            checker.Ask(question);
            std::this_thread::sleep_for(std::chrono::microseconds(round * 100));
        }
        *destroyed = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        *destroyed = false;
    }
    EXPECT_EQ(*late, 0);
}

}  // namespace
}  // namespace vt
