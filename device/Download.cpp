#include "device/Download.h"

#include <thread>

namespace vt {

namespace {

// The pass's view when nobody watches: counts what arrives and closes the
// link when the pass gives up.
class CountingView final : public DecoderView {
public:
    explicit CountingView(HidLink& link) : m_link(link) {}

    void AddRecordName(const std::string&, std::size_t) override {}
    void SetDate(const std::string&) override {}
    void ClearRecordFields() override {}
    void AddLapEntry(const LapEntry&) override { ++entries; }
    void DisconnectDevice() override { m_link.Close(); }
    void ShowMessage(const std::string&) override {}

    std::size_t entries = 0;

private:
    HidLink& m_link;
};

}  // namespace

DownloadResult RunDownload(HidLink& link, DownloadDecoder& decoder, RecordListDocument& document,
                           const DownloadRules& rules, const std::function<void(const DownloadProgress&)>& progress)
{
    using Clock = std::chrono::steady_clock;
    CountingView view(link);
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
        switch (decoder.Pass(link, document, view, std::string())) {
        case DownloadDecoder::PassResult::Decoded:
            if (progress)
                progress({document.RecordCount(), view.entries});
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
