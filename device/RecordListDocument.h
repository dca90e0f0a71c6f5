// The document a download fills when there is no window: a record list, a
// path name and a modified flag (the console tool and the tests use it).
#pragma once

#include <string>

#include "device/DownloadDecoder.h"

namespace vt {

class RecordListDocument : public DecoderDocument {
public:
    std::size_t RecordCount() const override { return records.Count(); }
    void AppendRecord(const RecordHeader& header) override { records.AppendRecord().header = header; }
    void AppendEntry(const LapEntry& entry) override { records.AppendEntry(entry); }
    std::string PathName() const override { return pathName; }
    void SetPathName(const std::string& path) override { pathName = path; }
    void SetModified() override { modified = true; }

    RecordList records;
    std::string pathName;
    bool modified = false;
};

}  // namespace vt
