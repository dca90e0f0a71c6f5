#include "device/Download.h"

#include <thread>

namespace vt {

namespace {

// The document as a pass sees it when nobody watches: counts what arrives
// and closes the link when the pass gives up.
class CountingDocument final : public DecoderDocument {
public:
    CountingDocument(RecordListDocument& document, HidLink& link) : m_document(document), m_link(link) {}

    std::size_t RecordCount() const override { return m_document.RecordCount(); }
    void AppendRecord(const RecordHeader& header) override { m_document.AppendRecord(header); }
    void AppendEntry(const LapEntry& entry) override
    {
        m_document.AppendEntry(entry);
        ++entries;
    }
    std::string PathName() const override { return m_document.PathName(); }
    void SetPathName(const std::string& path) override { m_document.SetPathName(path); }
    void SetModified() override { m_document.SetModified(); }
    void CloseLink() override { m_link.Close(); }
    void ReportStreamFailure(const std::string&) override {}

    std::size_t entries = 0;

private:
    RecordListDocument& m_document;
    HidLink& m_link;
};

}  // namespace

DownloadResult RunDownload(HidLink& link, DownloadDecoder& decoder, RecordListDocument& document,
                           const DownloadRules& rules, const std::function<void(const DownloadProgress&)>& progress)
{
    using Clock = std::chrono::steady_clock;
    CountingDocument target(document, link);
    decoder.ResetStream();  // a fresh connection
    bool anyData = false;
    Clock::time_point lastData = Clock::now();
    DownloadResult result;
    auto end = [&](DownloadOutcome outcome) {
        result.outcome = outcome;
        return result;
    };

    for (;;) {
        if (rules.stop && rules.stop()) {
            result.droppedBytes += decoder.streamCount;
            return end(DownloadOutcome::Interrupted);
        }
        const std::size_t held = decoder.streamCount;
        switch (decoder.Pass(link, target, std::string())) {
        case DownloadDecoder::PassResult::Decoded:
            if (progress)
                progress({document.RecordCount(), target.entries});
            [[fallthrough]];
        case DownloadDecoder::PassResult::Waiting:
            anyData = true;
            lastData = Clock::now();
            break;
        case DownloadDecoder::PassResult::Empty: {
            result.droppedBytes += held;  // the pause ended a partial unit
            if (rules.finished) {
                if (rules.finished())
                    return end(DownloadOutcome::Finished);
            } else if (Clock::now() - lastData >= (anyData ? rules.idleWait : rules.firstByteWait)) {
                return end(DownloadOutcome::Finished);
            }
            std::this_thread::sleep_for(rules.pollPeriod);
            break;
        }
        case DownloadDecoder::PassResult::Corrupted:
            return end(DownloadOutcome::Corrupted);
        case DownloadDecoder::PassResult::BufferFull:
            return end(DownloadOutcome::BufferFull);
        case DownloadDecoder::PassResult::ReadFailed:
        case DownloadDecoder::PassResult::NotOpen:
        case DownloadDecoder::PassResult::Busy:
            return end(DownloadOutcome::ReadFailed);
        }
    }
}

}  // namespace vt
