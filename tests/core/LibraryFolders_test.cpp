// The library folders: which folder a save adds, and the stored form the
// window writes and vtd reads.
#include <gtest/gtest.h>

#include <map>

#include "data/LibraryFolders.h"

namespace vt {
namespace {

using Folders = std::vector<std::string>;

// Holding is decided by whole path components, not by a common prefix: "Velotrak/March" lies under
// "Velotrak", while "Velotrak 2" does not. "." and ".." steps, doubled separators and a trailing
// separator make no difference. An empty folder is refused too, though no listed folder holds it.
TEST(LibraryFolders, ASavesFolderJoinsUnlessAListedFolderHoldsIt)
{
#ifdef _WIN32
    // The second entry is a drive root, which already ends in its separator, so "E:\Runs" must
    // match without another one following the root.
    const Folders listed = {"C:\\Users\\ann\\Documents\\Velotrak", "E:\\"};
    const struct {
        const char* folder;
        bool added;
    } cases[] = {
        {"C:\\Users\\ann\\Documents\\Velotrak", false},
        {"c:/users/ANN/documents/velotrak/March", false},  // either slash, any case
        {"C:\\Users\\ann\\Documents\\Velotrak\\..\\Velotrak\\.\\2024\\", false},
        {"E:\\Runs", false},  // under a root listed
        {"C:\\Users\\ann\\Documents\\Velotrak 2", true},  // a name that begins the same is another
        {"C:\\Users\\ann\\Desktop", true},
        {"C:\\Users\\ann\\Documents", true},  // around a listed one: it stays listed
        {"D:\\Users\\ann\\Documents\\Velotrak", true},
        {"\\\\server\\share\\Velotrak", true},
        {"", false},
    };
#else
    const Folders listed = {"/home/ann/Documents/Velotrak", "/media/ann/USB"};
    const struct {
        const char* folder;
        // Both the expected return value and whether the list grows.
        bool added;
    } cases[] = {
        {"/home/ann/Documents/Velotrak", false},
        {"/home/ann/Documents/Velotrak/", false},
        {"/home/ann/Documents/Velotrak/March/2024", false},
        {"/home/ann//Documents/./Velotrak/../Velotrak/March", false},
        {"/media/ann/USB/Runs", false},
        {"/home/ann/Documents/Velotrak 2", true},  // a name that begins the same is another
        {"/home/ann/Documents/velotrak", true},    // Linux tells case apart
        {"/home/ann/Desktop", true},
        {"/home/ann", true},  // around a listed one: it stays listed
        {"/home/ann/Documents/Velotrak/../Desktop", true},
        {"", false},
    };
#endif
    for (const auto& c : cases) {
        // A fresh copy for each case, since AddLibraryFolder changes the list it is given. With
        // one shared list, "/home/ann" once added would hold the "../Desktop" case after it and
        // turn its result to false.
        Folders folders = listed;
        EXPECT_EQ(AddLibraryFolder(folders, c.folder), c.added) << c.folder;
        // A new folder goes at the end with its spelling untouched, so ".." steps stay in the
        // stored text even though the comparison resolves them. Folders already listed keep their
        // place, including those under the new one.
        Folders expected = listed;
        if (c.added)
            expected.push_back(c.folder);
        EXPECT_EQ(folders, expected) << c.folder;
    }
    // With nothing listed, nothing can hold the folder, so it becomes the first entry.
    Folders none;
    EXPECT_TRUE(AddLibraryFolder(none, listed[0]));
    EXPECT_EQ(none, Folders{listed[0]});
}

TEST(LibraryFolders, TheFirstListIsTheDefaultFolderAndTheRecordFolderOfBefore)
{
    // The default folder comes first, and the record folder follows only if the default does not
    // hold it: ".../Velotrak/2024" adds nothing, ".../Desktop" does. An empty path gives no entry,
    // so two empty ones give an empty list. These cases run on every platform.
    const struct {
        const char* defaultFolder;
        const char* recordFolder;
        std::vector<std::string> list;
    } cases[] = {
        {"/home/c/Documents/Velotrak", "/home/c/Desktop", {"/home/c/Documents/Velotrak", "/home/c/Desktop"}},
        {"/home/c/Documents/Velotrak", "/home/c/Documents/Velotrak", {"/home/c/Documents/Velotrak"}},
        {"/home/c/Documents/Velotrak", "/home/c/Documents/Velotrak/2024", {"/home/c/Documents/Velotrak"}},
        {"/home/c/Documents/Velotrak", "", {"/home/c/Documents/Velotrak"}},
        {"", "/home/c/Desktop", {"/home/c/Desktop"}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.defaultFolder) + " | " + c.recordFolder);
        EXPECT_EQ(FirstLibraryFolders(c.defaultFolder, c.recordFolder), c.list);
    }
}

TEST(LibraryFolders, TheStoredFormIsACountAndAnEntryForEachFolder)
{
    // Entries are numbered from 1, without padding.
    EXPECT_EQ(LibraryFolderEntry(1), "Library Folder 1");
    EXPECT_EQ(LibraryFolderEntry(12), "Library Folder 12");
    using Stored = std::map<std::string, std::string>;
    const struct {
        const char* what;
        Stored stored;
        // nullopt means no usable count was stored, while an empty list is a valid stored choice
        // of no folders. The two must stay distinct, or a stored "0" would bring the default back.
        std::optional<Folders> read;
    } cases[] = {
        {"nothing stored: the default", {}, std::nullopt},
        {"folders without a count: the default", {{"Library Folder 1", "/a"}}, std::nullopt},
        {"a count that is no number: the default", {{"Library Folders", "two"}}, std::nullopt},
        {"a count and more: the default", {{"Library Folders", "1 "}, {"Library Folder 1", "/a"}}, std::nullopt},
        {"none", {{"Library Folders", "0"}, {"Library Folder 1", "/left over"}}, Folders{}},
        {"two in their order, what lies beyond the count left out",
         {{"Library Folders", "2"}, {"Library Folder 2", "/b"}, {"Library Folder 1", "/a"}, {"Library Folder 3", "/c"}},
         Folders{"/a", "/b"}},
        {"one missing and one empty skipped",
         {{"Library Folders", "3"}, {"Library Folder 1", ""}, {"Library Folder 3", "/c"}},
         Folders{"/c"}},
        {"names kept as they are",
         {{"Library Folders", "2"}, {"Library Folder 1", " $HOME/%TEMP%;a=b\n "}, {"Library Folder 2", "caf\xE9"}},
         Folders{" $HOME/%TEMP%;a=b\n ", "caf\xE9"}},
    };
    for (const auto& c : cases) {
        // The lookup tells an absent entry (nullopt) from an empty one, and the reader skips both.
        // The count limits the numbers tried, not the folders returned: with a count of 3, an
        // empty entry 1 and no entry 2, entry 3 is still read and the result is just "/c".
        const auto read = ReadLibraryFolders([&](const std::string& entry) -> std::optional<std::string> {
            const auto at = c.stored.find(entry);
            return at == c.stored.end() ? std::nullopt : std::optional<std::string>(at->second);
        });
        EXPECT_EQ(read, c.read) << c.what;
    }
}

}  // namespace
}  // namespace vt
