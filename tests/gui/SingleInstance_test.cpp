// Starts that cannot run as they should: what they say, and a start that
// takes over from an instance that ended while it knocked. Other instances
// are played by objects of this process under names of their own (a lock
// taken through another descriptor is held against this one as well).
#include "GuiTest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/LimitSingleInstance.h"

namespace guitest {
namespace {

namespace fs = std::filesystem;

// The environment of one test: no session runtime folder, and a temporary
// folder of the test's own, where the private folder is made.
class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
            m_runtime = runtime;
        if (const char* tmp = std::getenv("TMPDIR"))
            m_tmp = tmp;
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("TMPDIR", m_dir.Path().c_str(), 1);
        m_folder = m_dir.Path() / ("VT4410-" + std::to_string(::geteuid()));
    }

    void TearDown() override
    {
        Restore("XDG_RUNTIME_DIR", m_runtime);
        Restore("TMPDIR", m_tmp);
    }

    static void Restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    vt::test::TempDir m_dir;
    fs::path m_folder;
    std::optional<std::string> m_runtime, m_tmp;
};

const char* const kTestName = " test";

TEST_F(SingleInstanceTest, AFolderThatIsNotTheUsersAloneIsRefused)
{
    const fs::path elsewhere = m_dir.Path() / "elsewhere";
    fs::create_directory(elsewhere);
    fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
    struct Case {
        const char* problem;
        std::function<bool()> prepare;  // false when it cannot be set up here
    } cases[] = {
        {"is a symbolic link", [&] { fs::create_directory_symlink(elsewhere, m_folder); return true; }},
        {"is not a folder", [&] { return bool(std::ofstream(m_folder)); }},
        {"may be used by other users (mode 0755, not 0700)",
         [&] { return fs::create_directory(m_folder) && ::chmod(m_folder.c_str(), 0755) == 0; }},
        {"may be used by other users (mode 0770, not 0700)",
         [&] { return fs::create_directory(m_folder) && ::chmod(m_folder.c_str(), 0770) == 0; }},
        // Only the superuser can give a folder away.
        {"belongs to another user",
         [&] {
             return fs::create_directory(m_folder) && ::chmod(m_folder.c_str(), 0700) == 0 &&
                    ::chown(m_folder.c_str(), 65534, 65534) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        fs::remove_all(m_folder);
        if (!c.prepare())
            continue;
        CLimitSingleInstance start(kTestName);
        const wxString message = "Velotrak cannot start: " + wxString(m_folder.string()) + " " + c.problem +
                                 ".\nIt keeps its lock in a folder that only you may use: remove that one and "
                                 "start again.";
        wxTEST_DIALOG(EXPECT_EQ(start.TakeRole(), vt::InstanceRole::Refused),
                      ExpectMessage(message, "Velotrak", wxOK, wxICON_ERROR));
        EXPECT_FALSE(start.ActivateOtherInstance());
    }
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing was made through the link";
}

TEST_F(SingleInstanceTest, AHolderThatDoesNotAnswerIsReportedUnlessItEnds)
{
    const fs::path socket = m_folder / "VT4410 test.socket";
    const fs::path lock = m_folder / "VT4410 test.lock";
    auto holder = std::make_unique<CLimitSingleInstance>(kTestName);
    ASSERT_EQ(holder->TakeRole(), vt::InstanceRole::First);
    ASSERT_TRUE(fs::exists(socket));
    {
        CLimitSingleInstance later(kTestName);
        EXPECT_EQ(later.TakeRole(), vt::InstanceRole::HandedOver) << "a holder that answers is woken";
    }

    // Its socket gone, as a cleaner of temporary files may take it.
    fs::remove(socket);
    {
        CLimitSingleInstance later(kTestName);
        const wxString message = "Velotrak is already running but does not answer (it holds " +
                                 wxString(lock.string()) + ").\nEnd it and start Velotrak again.";
        wxTEST_DIALOG(EXPECT_EQ(later.TakeRole(), vt::InstanceRole::Refused),
                      ExpectMessage(message, "Velotrak", wxOK, wxICON_ERROR));
    }

    // The holder ends after a later start found it running: that start
    // takes over once its knock goes unanswered.
    CLimitSingleInstance later(kTestName);
    holder.reset();
    EXPECT_EQ(later.TakeRole(), vt::InstanceRole::First);
    EXPECT_TRUE(fs::exists(socket)) << "and listens";
    CLimitSingleInstance next(kTestName);
    EXPECT_EQ(next.TakeRole(), vt::InstanceRole::HandedOver);
}

TEST_F(SingleInstanceTest, ALockFileThatCannotBeOpenedIsReported)
{
    // The lock's name taken by a folder: nobody holds it, nobody answers.
    fs::create_directory(m_folder);
    fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path lock = m_folder / "VT4410 test.lock";
    fs::create_directory(lock);
    CLimitSingleInstance start(kTestName);
    const wxString message =
        "Velotrak cannot start: " + wxString(lock.string()) + " cannot be opened (Is a directory).";
    wxTEST_DIALOG(EXPECT_EQ(start.TakeRole(), vt::InstanceRole::Refused),
                  ExpectMessage(message, "Velotrak", wxOK, wxICON_ERROR));
}

}  // namespace
}  // namespace guitest
