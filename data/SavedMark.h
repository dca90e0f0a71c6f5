// What the window shows of a run of its document: whether a record file of
// the record folder holds it already.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vt {

// What is known of a run of a document: whether it was checked against the
// record folder yet, and which files hold it.
struct SavedMark {
    bool known = false;    // checked at least once: `files` says something
    bool current = false;  // checked since the run or the folder last changed
    std::vector<std::string> files;  // holding it (UTF-8 paths); empty: a new run
    bool elsewhere = false;  // a file other than the document's own holds it
};

// The file a mark names: the first by file name (then by path).
std::size_t FirstFileByName(const std::vector<std::string>& files);
// "Saved in Track-2024-03-15.VTD", "... and 2 more" when several hold the
// run, "New run" when none does.
std::string SavedInText(const std::vector<std::string>& files);

}  // namespace vt
