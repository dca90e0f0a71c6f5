// Turns the timer's stream into records: the bytes the reader handed over
// are cut into units and every step is given to the document as it happens.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "data/RecordList.h"
#include "device/DownloadOutcome.h"
#include "device/DownloadStream.h"

namespace vt {

// Where the decoder hands what it decoded: the document. It changes its
// records and tells whoever shows them; the decoder never reaches a window.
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
};

class DownloadDecoder {
public:
    struct Result {
        // Set when a unit ended the download: Corrupted, or BufferFull when
        // an append failed. Empty while every unit given was applied.
        std::optional<DownloadOutcome> ended;
        // Bytes of those given that were taken (held bytes included). Fewer
        // than given when the decoding stopped early: the rest is to be given
        // again, unless the outcome ended the download.
        std::size_t used = 0;
        std::size_t units = 0;  // units applied
    };

    // Decodes `bytes` behind the bytes held from before, unit by unit, into
    // `document`. It stops after `maxUnits` units, once `deadline` has passed
    // (asked every few units), or at the first unit that fails: the units
    // before it are applied, it and the bytes after it are not, and the
    // stream is not to be fed again before ResetStream.
    Result Decode(const std::uint8_t* bytes, std::size_t size, DecoderDocument& document,
                  const std::string& defaultPath,
                  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max(),
                  std::size_t maxUnits = std::numeric_limits<std::size_t>::max());

    // The timer answered empty: a partial unit held cannot be completed, and
    // the next byte starts a new unit. Returns the bytes dropped.
    std::size_t Pause();
    // A connection opened: a partial unit held from before is dropped.
    void ResetStream() { m_heldCount = 0; }
    // Bytes of a unit not yet complete, 0 to 4.
    std::size_t Held() const { return m_heldCount; }

private:
    std::uint8_t m_held[kUnitSize] = {};
    std::size_t m_heldCount = 0;
};

}  // namespace vt
