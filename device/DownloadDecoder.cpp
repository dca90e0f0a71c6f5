#include "device/DownloadDecoder.h"

#include <cstring>

#include "data/FileSystem.h"

namespace vt {

namespace {

// The clock is asked once in this many units: a unit takes tens of
// nanoseconds, the clock about as much.
constexpr std::size_t kUnitsPerClock = 32;

bool HeaderUnit(const std::uint8_t* unit, DecoderDocument& document, const std::string& defaultPath)
{
    const std::size_t k = document.RecordCount();
    const RecordHeader header = HeaderFromUnit(unit);
    try {
        document.AppendRecord(header);
    } catch (...) {
        return false;  // the document is as it was
    }

    if (document.PathName().empty()) {
        std::string fileName;
        for (char c : DownloadedRecordName(header, k + 1) + "-" + DateText(header))
            if (!IsPathSeparator(c))
                fileName.push_back(c);
        document.SetPathName(defaultPath + kPathSeparator + fileName);
    }
    document.SetModified();
    return true;
}

bool EntryUnit(const std::uint8_t* unit, DecoderDocument& document)
{
    try {
        document.AppendEntry(EntryFromUnit(unit));
    } catch (...) {
        return false;  // the list is as it was
    }
    // Entries can arrive after the user saved the record they belong to;
    // unmarked, they would be dropped without a save prompt.
    document.SetModified();
    return true;
}

// How the unit ended the download; empty when it was applied.
std::optional<DownloadOutcome> ApplyUnit(const std::uint8_t* unit, DecoderDocument& document,
                                         const std::string& defaultPath)
{
    const unsigned type = unit[0] & 0x0F;
    if (type >= 10)
        return DownloadOutcome::Corrupted;
    if (type == 0 || type == 9) {
        if (!HeaderUnit(unit, document, defaultPath))
            return DownloadOutcome::BufferFull;
        return std::nullopt;
    }
    // An entry with no record to belong to: the stream lost its header, so
    // it is as damaged as a bad type.
    if (document.RecordCount() == 0)
        return DownloadOutcome::Corrupted;
    if (!EntryUnit(unit, document))
        return DownloadOutcome::BufferFull;
    return std::nullopt;
}

}  // namespace

DownloadDecoder::Result DownloadDecoder::Decode(const std::uint8_t* bytes, std::size_t size, DecoderDocument& document,
                                                const std::string& defaultPath,
                                                std::chrono::steady_clock::time_point deadline, std::size_t maxUnits)
{
    Result result;
    std::size_t& units = result.units;
    // Every call decodes some units whatever the clock says, so that a late
    // caller still moves on.
    auto mayGoOn = [&] {
        return units < maxUnits &&
               (units == 0 || units % kUnitsPerClock != 0 || std::chrono::steady_clock::now() < deadline);
    };

    // A unit begun in an earlier delivery is completed first.
    if (m_heldCount > 0) {
        const std::size_t need = kUnitSize - m_heldCount;
        if (size < need) {
            if (size > 0)  // an empty delivery's bytes may be null
                std::memcpy(m_held + m_heldCount, bytes, size);
            m_heldCount += size;
            result.used = size;
            return result;
        }
        if (!mayGoOn())
            return result;
        std::memcpy(m_held + m_heldCount, bytes, need);
        result.ended = ApplyUnit(m_held, document, defaultPath);
        if (result.ended)
            return result;
        m_heldCount = 0;
        result.used = need;
        ++units;
    }

    // The rest where it lies.
    while (size - result.used >= kUnitSize) {
        if (!mayGoOn())
            return result;
        result.ended = ApplyUnit(bytes + result.used, document, defaultPath);
        if (result.ended)
            return result;
        result.used += kUnitSize;
        ++units;
    }
    m_heldCount = size - result.used;
    if (m_heldCount > 0)
        std::memcpy(m_held, bytes + result.used, m_heldCount);
    result.used = size;
    return result;
}

std::size_t DownloadDecoder::Pause()
{
    const std::size_t dropped = m_heldCount;
    m_heldCount = 0;
    return dropped;
}

}  // namespace vt
