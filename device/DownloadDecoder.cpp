#include "device/DownloadDecoder.h"

#include <cstring>

#include "device/DownloadStream.h"

namespace vt {

namespace {

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

constexpr const char* kDataCorrupted = "Data corrupted";
constexpr const char* kBufferFull = "Buffer full";

// Clears the flag however the pass ends, so that later ticks still run.
struct BusyGuard {
    explicit BusyGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~BusyGuard() { m_flag = false; }
    bool& m_flag;
};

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
        for (char c : RecordName(header, k + 1, 4) + "-" + DateText(header))
            if (c != '/' && c != '\\')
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

}  // namespace

DownloadDecoder::PassResult DownloadDecoder::Pass(HidLink& link, DecoderDocument& document,
                                                  const std::string& defaultPath,
                                                  std::chrono::steady_clock::time_point deadline)
{
    // A message box's own event loop can tick the timer again: that tick
    // must not start a second pass over the same buffer.
    if (busy)
        return PassResult::Busy;
    BusyGuard guard(busy);

    if (!link.IsOpen())
        return PassResult::NotOpen;

    std::size_t n = 0;
    // A request can fail after earlier reports of the same pass delivered
    // bytes: the whole units among them are kept, then the link closes.
    const bool readOk = link.Read(streamBuffer + streamCount, kBufferSize - streamCount, n, deadline);
    if (readOk && n == 0) {
        // The device paused: a partial unit held from before cannot be
        // completed, and the next byte starts a new unit.
        streamCount = 0;
        return PassResult::Empty;
    }
    streamCount += std::uint32_t(n);
    if (streamCount < kUnitSize) {
        if (readOk)
            return PassResult::Waiting;
        document.CloseLink();  // pulled out: no message
        return PassResult::ReadFailed;
    }

    const char* message = nullptr;
    PassResult failure = PassResult::Decoded;
    const std::uint8_t* unit = streamBuffer;
    while (streamCount >= kUnitSize) {
        const unsigned type = unit[0] & 0x0F;
        if (type >= 10) {
            message = kDataCorrupted;
            failure = PassResult::Corrupted;
            break;
        }
        if (type == 0 || type == 9) {
            if (!HeaderUnit(unit, document, defaultPath)) {
                message = kBufferFull;
                failure = PassResult::BufferFull;
                break;
            }
        } else {
            // An entry with no record to belong to: the stream lost its
            // header, so it is as damaged as a bad type.
            if (document.RecordCount() == 0) {
                message = kDataCorrupted;
                failure = PassResult::Corrupted;
                break;
            }
            if (!EntryUnit(unit, document)) {
                message = kBufferFull;
                failure = PassResult::BufferFull;
                break;
            }
        }
        streamCount -= kUnitSize;
        unit += kUnitSize;
    }

    if (message != nullptr) {
        // The bytes left are never decoded: the next connection resets the
        // count. Nothing here may touch the decoder after the message, whose
        // event loop may already have reconnected.
        document.CloseLink();
        document.ReportStreamFailure(message);
        return failure;
    }
    if (!readOk) {
        document.CloseLink();  // pulled out: no message
        return PassResult::ReadFailed;
    }
    if (streamCount > 0)
        std::memmove(streamBuffer, unit, streamCount);
    return PassResult::Decoded;
}

}  // namespace vt
