// Turns the timer's stream into records, one pass per tick of the poll
// timer, and hands every step to the document as it happens.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/RecordList.h"
#include "device/HidLink.h"

namespace vt {

// Where a pass hands what it decoded: the document. It changes its records
// and tells whoever shows them; the decoder never reaches a window.
class DecoderDocument {
public:
    virtual ~DecoderDocument() = default;
    virtual std::size_t RecordCount() const = 0;
    // Both may throw std::bad_alloc and then leave the records as they were.
    virtual void AppendRecord(const RecordHeader& header) = 0;
    virtual void AppendEntry(const LapEntry& entry) = 0;  // to the last record
    virtual std::string PathName() const = 0;
    // Sets the path name and title without touching the recent-file list.
    virtual void SetPathName(const std::string& path) = 0;
    virtual void SetModified() = 0;
    // The link has to close: the timer was pulled out, or its stream is
    // damaged or too long.
    virtual void CloseLink() = 0;
    // Why the stream stopped ("Data corrupted", "Buffer full"), after
    // CloseLink; caption "Download", warning icon, OK only.
    virtual void ReportStreamFailure(const std::string& text) = 0;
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

    // Reads until the device has nothing more, or, once bytes arrived, until
    // `deadline`: the bytes that waited then come with the next pass.
    PassResult Pass(HidLink& link, DecoderDocument& document, const std::string& defaultPath,
                    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

    // A connection opened: a partial unit held from before is dropped.
    void ResetStream() { streamCount = 0; }

    std::uint8_t streamBuffer[kBufferSize] = {};
    std::uint32_t streamCount = 0;
    bool busy = false;
};

}  // namespace vt
