// Where the record folder is when none is stored, as the window and vtd
// both work it out.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "TestSupport.h"
#include "data/DefaultRecordFolder.h"

namespace vt {
namespace {

using namespace vt::test;
namespace fs = std::filesystem;

// Each row passes its own separator, so Windows and POSIX paths are both checked on every
// platform.
TEST(DefaultRecordFolder, IsTheDocumentsFolderElseTheProgramsWithAFolderOfItsOwn)
{
    const struct {
        const char* documents;
        const char* program;
        char separator;
        // A documents folder wins and gets "Velotrak" appended; with an empty one the program's
        // folder gets "Record", and with both empty the result stays empty. A separator already at
        // the end is not doubled: "/" gives "/Record", and a closing '/' counts even where the
        // separator is '\\'.
        const char* folder;
    } cases[] = {
        {"/home/ann/Dokumente", "/usr/bin", '/', "/home/ann/Dokumente/Velotrak"},
        {"/home/ann/Documents/", "/usr/bin", '/', "/home/ann/Documents/Velotrak"},
        {"", "/opt/velotrak", '/', "/opt/velotrak/Record"},
        {"", "/", '/', "/Record"},
        {"", "", '/', ""},
        {"C:\\Users\\ann\\Documents", "C:\\Program Files\\Velotrak", '\\', "C:\\Users\\ann\\Documents\\Velotrak"},
        {"C:/Users/ann/Documents/", "", '\\', "C:/Users/ann/Documents/Velotrak"},
        {"", "C:\\", '\\', "C:\\Record"},
    };
    for (const auto& c : cases) {
        // The std::string is needed because two C strings cannot be joined with +.
        SCOPED_TRACE(std::string(c.documents) + " | " + c.program);
        EXPECT_EQ(DefaultRecordFolder(c.documents, c.program, c.separator), c.folder);
    }
}

#ifndef _WIN32
TEST(DefaultRecordFolder, TakesTheDesktopsDocumentsFolderUnlessItIsTheHomeFolder)
{
    TempDir home;
    const std::string dokumente = home / "Dokumente";
    // Has to exist for "Dokumente/.." below to lead back to the home folder on disk.
    fs::create_directories(dokumente);
    // Its text differs from the home path, so only resolving the link shows that both are one
    // folder.
    fs::create_directory_symlink(home.Path(), home.Path() / "home link");
    // Not created here: the fallback is expected without the folder being there.
    const std::string documents = home / "Documents";
    const struct {
        const char* name;
        std::optional<std::string> named;
        std::string folder;
    } cases[] = {
        {"none named", std::nullopt, documents},
        {"a folder of its own", dokumente, dokumente},
        {"the home folder", home.Path().string(), documents},
        {"the home folder, a slash after it", home.Path().string() + "//", documents},
        {"the home folder by another way", home / "Dokumente/..", documents},
        {"a link to the home folder", home / "home link", documents},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XdgDocumentsFolder(home.Path().string(), c.named), c.folder);
    }
    // The named folder exists, yet an empty home still gives an empty result.
    EXPECT_EQ(XdgDocumentsFolder("", dokumente), "") << "without a home folder there is no documents folder";
}
#endif

}  // namespace
}  // namespace vt
