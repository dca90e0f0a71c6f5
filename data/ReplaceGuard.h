// What replacing a record file would lose. The timer keeps its runs only
// until they are erased on it, so a run that only the replaced file holds
// is gone for good once the file is written over without it.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "data/RecordList.h"

namespace vt {

// The runs of `replaced` (what the file holds now) that `contents` (what
// replaces it) lacks, each once and in their order, leaving aside those
// `deleted` holds: runs the user deleted on purpose.
RecordList RunsDroppedBy(const RecordList& replaced, const RecordList& contents, const RecordList& deleted);

// Of `runs`, those that no file of `holding` (the index's files holding
// each run) holds but `file` itself, under any of its names.
RecordList RunsHeldOnlyBy(const std::string& file, const RecordList& runs,
                          const std::vector<std::vector<std::string>>& holding);

// "MCH-0001-15324.VTD holds 5 runs that no other record file holds"
std::string OnlyHolderText(const std::string& fileName, std::size_t count);

// Whether two paths (UTF-8) name one file: the same spelling, or links and
// other spellings of it. Answers are remembered, since each costs the
// system two lookups.
class SameFileAs {
public:
    explicit SameFileAs(std::string file) : m_file(std::move(file)) {}
    bool operator()(const std::string& path);

private:
    std::string m_file;
    std::map<std::string, bool> m_seen;
};

}  // namespace vt
