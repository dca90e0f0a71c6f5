/*
 * Builds the default record folder's path by joining strings, creating nothing; only the XDG rule,
 * left out on Windows, asks the file system whether two paths are one folder.
 */
#include "data/DefaultRecordFolder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "data/SettingsNames.h"
#include "data/StoredRecordFolder.h"

namespace vt {

std::string DefaultRecordFolder(const std::string& documents, const std::string& programFolder, char separator)
{
    if (!documents.empty())
        return JoinFolder(documents, kAppTitle, separator);
    return programFolder.empty() ? std::string() : JoinFolder(programFolder, "Record", separator);
}

#ifndef _WIN32
namespace {

std::string WithoutTrailingSlashes(std::string path)
{
    // Stops at one character, so that "/" stays the root instead of becoming empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// One folder however it is written: the same path, or another way to the
// same folder (a link, "." or "..").
bool SameFolder(const std::string& a, const std::string& b)
{
    if (WithoutTrailingSlashes(a) == WithoutTrailingSlashes(b))
        return true;
    struct stat first {}, second {};
    // Inode numbers repeat across file systems, so the device must match too. A path that stat
    // cannot reach counts as a different folder.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace

std::string XdgDocumentsFolder(const std::string& home, const std::optional<std::string>& named)
{
    if (home.empty())
        return {};
    if (named && !named->empty() && !SameFolder(*named, home))
        return *named;
    return JoinFolder(home, "Documents", '/');
}
#endif

}  // namespace vt
