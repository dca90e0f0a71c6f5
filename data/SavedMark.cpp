/*
 * Turns the list of files that hold a run into one short text, which names a single file without
 * its folder and counts the others.
 */
#include "data/SavedMark.h"

#include <filesystem>

namespace vt {

namespace {

std::filesystem::path PathOf(const std::string& utf8) { return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())); }

std::string FileName(const std::string& path)
{
    const std::u8string name = PathOf(path).filename().u8string();
    return std::string(name.begin(), name.end());
}

}  // namespace

// An empty list gives 0, which is no valid index then, so SavedInText tests for that first.
std::size_t FirstFileByName(const std::vector<std::string>& files)
{
    std::size_t first = 0;
    for (std::size_t i = 1; i < files.size(); ++i) {
        const std::string a = FileName(files[i]), b = FileName(files[first]);
        // Equal names fall back to the whole path: b/X.VTD and a/X.VTD give a/X.VTD in either
        // order.
        if (a < b || (a == b && files[i] < files[first]))
            first = i;
    }
    return first;
}

std::string SavedInText(const std::vector<std::string>& files)
{
    if (files.empty())
        return "New run";
    std::string text = "Saved in " + FileName(files[FirstFileByName(files)]);
    if (files.size() > 1)
        text += " and " + std::to_string(files.size() - 1) + " more";
    return text;
}

}  // namespace vt
