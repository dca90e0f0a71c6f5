// A record-list document that keeps, in order, every change the decoder asks
// of it: a test then says what the decoder must do, call by call, rather
// than only what came of it. The core tests and the decoder fuzzer share it,
// so it needs nothing of GoogleTest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "device/RecordListDocument.h"

namespace vt::test {

// One change asked of the document. Kept small: a long download makes tens
// of thousands.
struct DocumentCall {
    enum class Kind : std::uint8_t { AppendRecord, AppendEntry, SetPathName, SetModified };
    Kind kind = Kind::SetModified;
    ItemBytes bytes{};  // the header or the entry appended
    std::string path;   // the path name set

    static DocumentCall AppendRecord(const RecordHeader& header) { return {Kind::AppendRecord, header.bytes, {}}; }
    static DocumentCall AppendEntry(const LapEntry& entry) { return {Kind::AppendEntry, entry.bytes, {}}; }
    static DocumentCall SetPathName(std::string path) { return {Kind::SetPathName, {}, std::move(path)}; }
    static DocumentCall SetModified() { return {}; }

    bool IsAppend() const { return kind == Kind::AppendRecord || kind == Kind::AppendEntry; }
    friend bool operator==(const DocumentCall&, const DocumentCall&) = default;
};

inline std::string Describe(const DocumentCall& call)
{
    switch (call.kind) {
    case DocumentCall::Kind::SetPathName:
        return "SetPathName \"" + call.path + "\"";
    case DocumentCall::Kind::SetModified:
        return "SetModified";
    case DocumentCall::Kind::AppendRecord:
    case DocumentCall::Kind::AppendEntry:
        break;
    }
    std::string s = call.kind == DocumentCall::Kind::AppendRecord ? "AppendRecord" : "AppendEntry";
    char hex[4];
    for (std::uint8_t b : call.bytes) {
        std::snprintf(hex, sizeof hex, " %02x", b);
        s += hex;
    }
    return s;
}

// GoogleTest prints a call with this when an expectation fails.
inline void PrintTo(const DocumentCall& call, std::ostream* out)
{
    *out << Describe(call);
}

// The appends among `calls`, from the `from`-th call on.
inline std::vector<DocumentCall> Appends(const std::vector<DocumentCall>& calls, std::size_t from = 0)
{
    std::vector<DocumentCall> appends;
    for (std::size_t i = from; i < calls.size(); ++i)
        if (calls[i].IsAppend())
            appends.push_back(calls[i]);
    return appends;
}

// Reads (RecordCount, PathName) change nothing and are not kept. An append
// that throws is kept too: the decoder made it, and what it does next shows
// whether it took the failure.
class RecordingDocument final : public RecordListDocument {
public:
    void AppendRecord(const RecordHeader& header) override
    {
        Append(DocumentCall::AppendRecord(header));
        RecordListDocument::AppendRecord(header);
    }
    void AppendEntry(const LapEntry& entry) override
    {
        Append(DocumentCall::AppendEntry(entry));
        RecordListDocument::AppendEntry(entry);
    }
    void SetPathName(const std::string& path) override
    {
        calls.push_back(DocumentCall::SetPathName(path));
        RecordListDocument::SetPathName(path);
    }
    void SetModified() override
    {
        calls.push_back(DocumentCall::SetModified());
        RecordListDocument::SetModified();
    }

    std::vector<DocumentCall> calls;
    // The append (records and entries counted together, from 1) that fails
    // as memory running out would, leaving the records as they were; 0 for
    // none. Any exception from an append counts, not std::bad_alloc alone.
    std::size_t failingAppend = 0;
    bool failWithBadAlloc = true;  // else std::length_error

private:
    void Append(DocumentCall call)
    {
        calls.push_back(std::move(call));
        if (++m_appends != failingAppend)
            return;
        if (failWithBadAlloc)
            throw std::bad_alloc();
        throw std::length_error("too many");
    }

    std::size_t m_appends = 0;
};

}  // namespace vt::test
