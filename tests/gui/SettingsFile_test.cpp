// The window and vtd read one settings file: vtd without the toolkit, the
// window through it. The same bytes must give the same record folder, also
// where they are no UTF-8 (a path is bytes on Linux).
#include "GuiTest.h"

#include <cstdlib>
#include <filesystem>

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "data/LibraryFolders.h"
#include "data/SettingsNames.h"
#include "data/StoredRecordFolder.h"
#include "resources/Strings.h"
#include "view/Utf8.h"

namespace guitest {
namespace {

#ifndef __WXMSW__
std::optional<std::string> Environment(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// What vtd makes of the user's settings file (and the system's): the stored
// value, its variables put in.
std::optional<std::string> VtdReads(const std::string& user, const std::optional<std::string>& system = std::nullopt)
{
    const auto value = vt::SettingsFilesValue(system ? std::optional<std::string_view>(*system) : std::nullopt,
                                              user, vt::kSettingsSection, vt::kDefaultPathEntry);
    if (!value)
        return std::nullopt;
    return vt::ExpandSettingVariables(*value, &Environment, false);
}

// What the window makes of the same files, through the toolkit as the
// program sets it up.
std::optional<std::string> WindowReads(const std::string& user, const std::optional<std::string>& system = std::nullopt)
{
    vt::test::TempDir dir;
    const std::string userFile = dir / "Velotrak.conf", systemFile = dir / "system.conf";
    vt::test::WriteBytes(userFile, std::vector<std::uint8_t>(user.begin(), user.end()));
    if (system)
        vt::test::WriteBytes(systemFile, std::vector<std::uint8_t>(system->begin(), system->end()));
    // The toolkit complains of lines it skips; that is no failure here.
    wxLogNull quiet;
    const wxAssertHandler_t before = wxSetAssertHandler(nullptr);
    wxString value;
    bool found;
    {
        wxFileConfig config("Velotrak", wxString(), vt::FromUtf8(userFile),
                            system ? vt::FromUtf8(systemFile) : wxString(),
                            wxCONFIG_USE_LOCAL_FILE | (system ? wxCONFIG_USE_GLOBAL_FILE : 0), vt::PathConversion());
        found = config.Read(wxString("/") + vt::kSettingsSection + "/" + vt::kDefaultPathEntry, &value);
    }
    wxSetAssertHandler(before);
    return found ? std::optional<std::string>(vt::PathBytes(value)) : std::nullopt;
}

TEST(SettingsFile, VtdAndTheWindowReadTheSameRecordFolderFromTheSameBytes)
{
    const std::string cases[] = {
        "[Settings]\nDefault\\ Path=/home/ann/L\xC3\xA4ufe 2024\n",
        "[Settings]\nDefault Path=/written by hand\n",
        "[Settings]\nDefault Path =  /a b  \n",
        "[Settings]\n  Default  Path=/two blanks\n",
        "[Settings]\nDefault Path\t=\t\"  /quoted\"\n",
        "[Settings]\nDefault Path=/a\\tb\\\\c\\qd\n",
        "[ Settings ]\nDefault Path=/g\n",
        "[Settings] ; comment\nDefault Path=/h\n",
        "[Settings]\nDefault Path=/i ; not a comment\n",
        "[Settings]\nDefault Path=$HOME/x ${HOME}/y $(HOME)/z \\$HOME $NOT_SET_HERE\n",
        "[settings]\ndefault path=/lower\n",
        "[Settings]\nDefault Path=/first\n[Other]\n[Settings]\nDefault Path=/second\n",
        "[Settings]\nDefault\\=Path=/k\n",
        "[Settings/Sub]\nDefault Path=/sub\n",
        "[Settings]\nDefault Path=\"/quoted\" tail\n",
        "Default Path=/root\n[Settings]\n",
        "\xEF\xBB\xBF[Settings]\r\nDefault\\ Path=/bom\r\n",
        "[Settings]\nDefault\\ Path=caf\xE9 \xFF\xFE/runs\n",  // no UTF-8
        "[Settings]\nDefault\\ Path=\n",
        "[Settings]\nDefault\\ Path\\ =/escaped blank at the end\n",
        "",
        // Lines as odd as a hand or a program can make them.
        "[Settings]\rDefault Path=/lone CR\r",
        "[Settings]\n[Other\nDefault Path=/a group line not closed\n",
        "[Settings]\n\v\fDefault Path=\f/vertical tab\n",
        "[Settings]\nDefault Path=/a\\\xC3\xA4" "b\n",  // an unknown escape of a two-byte character
        "[./Settings]\nDefault Path=/dot\n",
        "[Other/../Settings]\nDefault Path=/dot dot\n",
        std::string("[Settings]\nDefault Path=/zero\0byte\n", 35),
        std::string("[Settings]\nOther=\0\nDefault Path=/after a zero byte\n", 51),
        // "!" fixes an entry, and may stand beside one of the same name.
        "[Settings]\n!Default Path=/fixed\nDefault Path=/later\n",
        "[Settings]\nDefault Path=/a\n!Default Path=/b\n",
        "[Settings]\nA=1\nDefault Path=/a\n!Default Path=/b\n",
        "[Settings]\n\\!Default Path=/escaped mark\nDefault Path=/later\n",
        "[Settings]\n!!Default Path=/two marks\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(VtdReads(text), WindowReads(text));
    }
}

TEST(SettingsFile, TheSystemsFileIsReadFirstAndMayFixTheRecordFolder)
{
    struct Case {
        const char* system;
        const char* user;
    } cases[] = {
        {"[Settings]\nDefault Path=/system\n", "[Settings]\nShow Chart=1\n"},
        {"[Settings]\nDefault Path=/system\n", "[Settings]\nDefault Path=/user\n"},
        {"[Settings]\n!Default Path=/fixed\n", "[Settings]\nDefault Path=/user\n"},
        {"[Settings]\n!Default Path=/fixed\nDefault Path=/system again\n", "[Settings]\nDefault Path=/user\n"},
        {"[Settings]\nDefault Path=/system\n", "[Settings]\n!Default Path=/user's mark\n"},
        {"Default Path=/root\n", "[Settings]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.system) + " | " + c.user);
        EXPECT_EQ(VtdReads(c.user, std::string(c.system)), WindowReads(c.user, std::string(c.system)));
    }
    EXPECT_EQ(VtdReads("[Settings]\nDefault Path=/user\n", std::string("[Settings]\n!Default Path=/fixed\n")),
              "/fixed");
}

TEST(SettingsFile, ARecordFolderThatIsNoUtf8IsWrittenBackAsTheSameBytes)
{
    vt::test::TempDir dir;
    const std::string folder = "/home/ann/caf\xE9";
    const std::string file = dir / "Velotrak.conf";
    {
        wxFileConfig config("Velotrak", wxString(), vt::FromUtf8(file), wxString(), wxCONFIG_USE_LOCAL_FILE,
                            vt::PathConversion());
        config.Write(wxString("/") + vt::kSettingsSection + "/" + vt::kDefaultPathEntry, vt::PathString(folder));
        ASSERT_TRUE(config.Flush());
    }
    EXPECT_EQ(VtdReads(vt::test::ReadText(file)), folder);
}
#endif

// The library folders as the window stores them (a file on Linux, the
// registry on Windows) come back as they were, to the window and to vtd:
// names no variable is put in, blanks, escapes and bytes that are no UTF-8
// included; a shorter list leaves nothing behind; an empty list is no list
// missing; and with none stored both work out the same default.
TEST(SettingsFile, TheLibraryFoldersComeBackAsTheyWereToTheWindowAndToVtd)
{
    wxConfigBase* config = wxConfigBase::Get();
    ASSERT_NE(config, nullptr);
    const auto entry = [](const std::string& name) { return wxString("/") + vt::kSettingsSection + "/" + name; };
    const auto stored = [&](const std::string& name) { return config->HasEntry(entry(name)); };
    const std::vector<std::string> odd = {
        "/home/ann/L\xC3\xA4ufe 2024",
        " leading and trailing blanks ",
        "\"quoted\" at the start",
        "back\\slash\ttab\nline",
        "$HOME/Runs ${VT_NOT_SET}/x \\$HOME",
        "%USERPROFILE%\\Runs;and=more # [not a group]",
#ifndef __WXMSW__
        "/home/ann/caf\xE9 \xFF",
#endif
    };
    const auto windowReads = [&] {
#ifndef __WXMSW__
        // From the file's bytes, as the next start reads them.
        config->Flush();
        wxFileConfig again(vt::res::kAppTitle, vt::res::kRegistryKey, wxString(), wxString(),
                           wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE, vt::PathConversion());
        return CVT4410App::LibraryFoldersOf(again);
#else
        return CVT4410App::LibraryFoldersOf(*config);
#endif
    };
    const std::vector<std::string> before = CVT4410App::LibraryFoldersOf(*config);
    const bool hadList = stored(vt::kLibraryFoldersEntry);

    CVT4410App::WriteLibraryFolders(*config, odd);
    ASSERT_TRUE(config->Flush());
    EXPECT_EQ(windowReads(), odd);
    EXPECT_EQ(vt::StoredLibraryFolders(), odd);

    const std::vector<std::string> shorter = {odd[1]};
    CVT4410App::WriteLibraryFolders(*config, shorter);
    ASSERT_TRUE(config->Flush());
    EXPECT_FALSE(stored(vt::LibraryFolderEntry(2)));
    EXPECT_EQ(windowReads(), shorter);
    EXPECT_EQ(vt::StoredLibraryFolders(), shorter);

    CVT4410App::WriteLibraryFolders(*config, {});
    ASSERT_TRUE(config->Flush());
    EXPECT_EQ(windowReads(), std::vector<std::string>());
    EXPECT_EQ(vt::StoredLibraryFolders(), std::vector<std::string>());

    config->DeleteEntry(entry(vt::kLibraryFoldersEntry), false);
    ASSERT_TRUE(config->Flush());
    const std::vector<std::string> byDefault = windowReads();
    ASSERT_EQ(byDefault.size(), 1u);
    EXPECT_TRUE(wxString::FromUTF8(byDefault[0]).EndsWith(wxString(wxFILE_SEP_PATH) + "Velotrak")) << byDefault[0];
    EXPECT_EQ(vt::StoredLibraryFolders(), byDefault);

    if (hadList)
        CVT4410App::WriteLibraryFolders(*config, before);
    config->Flush();
}

TEST(SettingsFile, ARecordFolderThatIsAFileIsSaidAndReplaced)
{
    vt::test::TempDir dir;
    const std::string file = dir / "runs.VTD";
    vt::test::WriteBytes(file, {1, 2, 3});
    wxString problem;
    EXPECT_EQ(CVT4410App::UsableDefaultPath(file, problem), "");
    EXPECT_EQ(problem, "The record folder " + vt::FromUtf8(file) +
                           " is a file, not a folder: Velotrak uses its own folder instead.");
    EXPECT_EQ(CVT4410App::UsableDefaultPath(dir.Path().string(), problem), dir.Path().string());
    EXPECT_TRUE(problem.empty());
    EXPECT_EQ(CVT4410App::UsableDefaultPath(dir / "not there", problem), dir / "not there") << "made at the first save";
    EXPECT_TRUE(problem.empty());
}

}  // namespace
}  // namespace guitest
