// Turns the timer's stream into records, one pass per tick of the view's
// poll timer, and mirrors every step on the view as it happens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/RecordList.h"
#include "device/HidLink.h"

namespace vt {

// What a pass needs of the document.
class DecoderDocument {
public:
    virtual ~DecoderDocument() = default;
    virtual std::size_t RecordCount() const = 0;
    // Both may throw std::bad_alloc and then leave the records as they were.
    virtual TimingRecord& AppendRecord() = 0;
    virtual void AppendEntry(const LapEntry& entry) = 0;  // to the last record
    virtual std::string PathName() const = 0;
    // Sets the path name and title without touching the recent-file list.
    virtual void SetPathName(const std::string& path) = 0;
    virtual void SetModified() = 0;
};

// What a pass needs of the view and of the user.
class DecoderView {
public:
    virtual ~DecoderView() = default;
    // Adds the name at the end of the Record box and selects `index`.
    virtual void AddRecordName(const std::string& name, std::size_t index) = 0;
    virtual void SetDate(const std::string& date) = 0;
    // Empties the four visible statistics fields and the lap list.
    virtual void ClearRecordFields() = 0;
    virtual void AddLapEntry(const LapEntry& entry) = 0;
    virtual void DisconnectDevice() = 0;
    // Caption "Download", warning icon, OK only.
    virtual void ShowMessage(const std::string& text) = 0;
};

class DownloadDecoder {
public:
    static constexpr std::size_t kBufferSize = 65536;

    enum class PassResult {
        Busy,        // a pass is already running
        NotOpen,     // the link is closed
        ReadFailed,  // the device could not be read; the link was closed
        Empty,       // the device had nothing; held bytes were dropped
        Waiting,     // fewer than five bytes held
        Decoded,     // units were applied
        Corrupted,   // "Data corrupted" was shown
        BufferFull,  // "Buffer full" was shown
    };

    // The process-wide decoder the program uses.
    static DownloadDecoder& Instance();

    PassResult Pass(HidLink& link, DecoderDocument& document, DecoderView& view, const std::string& defaultPath);

    // A connection opened: a partial unit held from before is dropped.
    void ResetStream() { streamCount = 0; }

    std::uint8_t streamBuffer[kBufferSize] = {};
    std::uint32_t streamCount = 0;
    bool busy = false;
};

}  // namespace vt
