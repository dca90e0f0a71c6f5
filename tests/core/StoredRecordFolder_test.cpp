// How vtd finds the window's record folder without the toolkit: the
// settings file read as wxFileConfig reads it, the variables in a value
// expanded as the toolkit expands them, and the desktop's documents folder.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "data/SettingsNames.h"
#include "data/StoredRecordFolder.h"

namespace vt {
namespace {

// The settings file's text exactly as wxFileConfig writes it for the window
// (names with their blanks escaped, values with backslashes doubled and
// quoted when they begin with a blank), and what the toolkit reads back.
TEST(StoredRecordFolder, ReadsTheSettingsFileAsTheToolkitDoes)
{
    // Default Path stands in two groups here, and the later one must not win, as only the Settings
    // group counts. The UTF-8 bytes of the folder's name have to come through unchanged.
    const std::string window = "[Settings]\n"
                               "Continue\\ Save=1\n"
                               "Default\\ Path=/home/ann/L\xC3\xA4ufe 2024\n"
                               "Show\\ Chart=1\n"
                               "[Recent\\ File\\ List]\n"
                               "file1=/home/ann/Track.VTD\n"
                               "Default\\ Path=/not/this\n";
    // The backslashes are doubled once more for C++. The file's text C:\\Runs\\\tx is read from
    // left to right: two backslashes give one, and the remaining \t gives a tab, so the value is
    // C:\Runs\, a tab and x.
    const struct {
        const char* name;
        std::string text;
        // No value and an empty value are different answers: an entry stored empty was found,
        // while nullopt means the group has no such entry.
        std::optional<std::string> value;
    } cases[] = {
        {"as the window writes it", window, "/home/ann/L\xC3\xA4ufe 2024"},
        {"quoted: a leading blank, quotes inside",
         "[Settings]\nDefault\\ Path=\" /home/ann/\\\"lead\\\"\"\n", " /home/ann/\"lead\""},
        {"backslashes and a tab", "[Settings]\nDefault\\ Path=C:\\\\Runs\\\\\\tx\n", "C:\\Runs\\\tx"},
        {"a trailing blank is kept", "[Settings]\nDefault\\ Path=/runs \n", "/runs "},
        {"an unknown escape is dropped", "[Settings]\nDefault\\ Path=/a\\q/b\n", "/a/b"},
        {"a quote that does not open the value is kept", "[Settings]\nDefault\\ Path=/a\"b\n", "/a\"b"},
        {"blanks around the sign, line ends of Windows",
         "; comment\r\n# another\r\n  [Settings]\r\n  Default\\ Path  =  /runs\r\n", "/runs"},
        {"names in any case", "[settings]\ndefault\\ path=/runs\n", "/runs"},
        {"the last of a repeated entry, the group opened again",
         "[Settings]\nDefault\\ Path=/first\n[Other]\nx=1\n[Settings]\nDefault\\ Path=/second\n", "/second"},
        {"comments: after the group, an entry commented out",
         "[Settings] ; the window's\n# Default\\ Path=/old\nDefault\\ Path=/runs\n;Default\\ Path=/older\n", "/runs"},
        {"stored empty", "[Settings]\nDefault\\ Path=\n", ""},
        {"only in another group", "[Recent\\ File\\ List]\nDefault\\ Path=/not/this\n", std::nullopt},
        {"in a subgroup", "[Settings/Old]\nDefault\\ Path=/not/this\n", std::nullopt},
        {"the blank not escaped, as a person writes it", "[Settings]\nDefault Path=/runs\n", "/runs"},
        {"two blanks are another name", "[Settings]\nDefault  Path=/runs\n", std::nullopt},
        {"no file", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SettingsFileValue(c.text, kSettingsSection, kDefaultPathEntry), c.value);
    }
}

TEST(StoredRecordFolder, ExpandsVariablesAsTheToolkitDoesOnReading)
{
    // EMPTY is set to nothing and UNSET is missing altogether. The first is replaced by an empty
    // text, the second stays in the value as it was written.
    const std::map<std::string, std::string> environment{{"HOME", "/home/ann"}, {"_X", "under"}, {"EMPTY", ""}};
    // Stands in for the process's environment, so the results do not depend on the machine the
    // test runs on.
    const EnvironmentLookup lookup = [&](const std::string& name) -> std::optional<std::string> {
        const auto it = environment.find(name);
        return it == environment.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    // A name runs as far as its characters allow, so $HOMEx asks for HOMEx and stays as it is. An
    // opening bracket without its own closing one still expands: in $(HOME} the brace does not
    // match and remains as text. A backslash before a dollar or percent sign is dropped and keeps
    // the variable from expanding; before any other character it stays.
    const struct {
        const char* value;
        const char* posix;
        // Differs from the other column only in the last case, since the form %HOME% is a variable
        // on Windows alone.
        const char* windows;
    } cases[] = {
        {"$HOME/Runs", "/home/ann/Runs", "/home/ann/Runs"},
        {"${HOME}x $(HOME)y", "/home/annx /home/anny", "/home/annx /home/anny"},
        {"$HOMEx/$_X/$EMPTY.", "$HOMEx/under/.", "$HOMEx/under/."},
        {"${UNSET}/$(UNSET)/$UNSET/${}", "${UNSET}/$(UNSET)/$UNSET/${}", "${UNSET}/$(UNSET)/$UNSET/${}"},
        {"${HOME/a $(HOME}b", "/home/ann/a /home/ann}b", "/home/ann/a /home/ann}b"},
        {"\\$HOME \\\\$HOME a\\b", "$HOME \\$HOME a\\b", "$HOME \\$HOME a\\b"},
        {"$ a$ $1", "$ a$ $1", "$ a$ $1"},
        {"%HOME%\\Runs 50% %UNSET% \\%HOME%", "%HOME%\\Runs 50% %UNSET% %HOME%",
         "/home/ann\\Runs 50% %UNSET% %HOME%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The last argument chooses the rules, so both systems' results are checked on either of
        // them.
        EXPECT_EQ(ExpandSettingVariables(c.value, lookup, false), c.posix);
        EXPECT_EQ(ExpandSettingVariables(c.value, lookup, true), c.windows);
    }
}

TEST(StoredRecordFolder, FindsTheDocumentsFolderInUserDirs)
{
    // Only an absolute path counts, either written out or beginning with $HOME, so "Docs" gives
    // nothing. Inside quotes a backslash is removed before a quote or another backslash but kept
    // before a letter such as d. Without quotes the value ends at the blank before the comment.
    const struct {
        const char* text;
        std::optional<std::string> documents;
    } cases[] = {
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         "/home/ann/Dokumente"},
        {"XDG_DOCUMENTS_DIR=\"/srv/docs of ann\"\n", "/srv/docs of ann"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/a \\\"b\\\" \\\\c \\d\"\n", "/home/ann/a \"b\" \\c \\d"},
        {"  XDG_DOCUMENTS_DIR = $HOME/Docs # mine\n", "/home/ann/Docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/home/ann"},
        {"# XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", std::nullopt},
        {"XDG_DOCUMENTS_DIR=\"Docs\"\n", std::nullopt},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The home folder is passed in as an argument and takes the place of $HOME.
        EXPECT_EQ(UserDirsDocuments(c.text, "/home/ann"), c.documents);
    }
}

}  // namespace
}  // namespace vt
