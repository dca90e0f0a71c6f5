// What the record view knows of its document: the records to draw, the
// path they belong to, the one change the view asks for (deleting a run),
// and the side a download writes to. The document tells its views what
// changed through update hints.
#pragma once

#include <cstddef>
#include <string>

#include <wx/docview.h>

#include "data/RecordList.h"
#include "data/SavedMark.h"
#include "device/DownloadDecoder.h"

namespace vt {

class RecordDocument : public wxDocument, public vt::DecoderDocument {
public:
    virtual const vt::RecordList& Records() const = 0;
    // Removes run `index`, marks the document modified and tells its views.
    virtual void DeleteRecord(std::size_t index) = 0;

    // Whether a record file of the record folder holds run `index` already.
    // Worked out beside the window: a mark may not be known yet.
    virtual const vt::SavedMark& SavedMarkOf(std::size_t index) const = 0;
    // The runs that a record file other than the document's own holds.
    virtual std::size_t SavedElsewhereCount() const = 0;
    // Removes those runs, marks the document modified and tells its views.
    virtual void RemoveSavedRuns() = 0;
    // The runs the timer sent in this connection, those deleted or removed
    // since included.
    virtual std::size_t RunsReceived() const = 0;
    // What the library's reading of its folders passed over, by kind ("2
    // files skipped: 1 damaged, 1 too large"); empty when nothing.
    virtual std::string FolderSkipped() const = 0;

    wxDECLARE_ABSTRACT_CLASS(RecordDocument);
};

// The hint of UpdateAllViews: what changed in the document, and for a
// download's news the item itself. No hint means anything may have changed
// (New, Open): the views draw everything again.
class RecordHint : public wxObject {
public:
    enum class Kind {
        RecordAdded,    // run `index` was appended (a download), with `header`
        EntryAdded,     // run `index` got `entry` at its end
        RecordDeleted,  // run `index` is gone
        MarksChanged,   // what is known of which runs are saved already changed
    };

    explicit RecordHint(Kind kind, std::size_t index = 0) : kind(kind), index(index) {}
    RecordHint(std::size_t index, const vt::RecordHeader& header) : kind(Kind::RecordAdded), index(index), header(header) {}
    RecordHint(std::size_t index, const vt::LapEntry& entry) : kind(Kind::EntryAdded), index(index), entry(entry) {}

    Kind kind;
    std::size_t index;
    vt::RecordHeader header;
    vt::LapEntry entry;
};

}  // namespace vt
