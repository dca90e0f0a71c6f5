#include "device/Download.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace vt {

namespace {

using Clock = std::chrono::steady_clock;

// The document as a download sees it when nobody watches: counts what arrives.
class CountingDocument final : public DecoderDocument {
public:
    explicit CountingDocument(RecordListDocument& document) : m_document(document) {}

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

    std::size_t entries = 0;

private:
    RecordListDocument& m_document;
};

// The reader's wake-ups, waited for on this thread.
struct Doorbell {
    std::mutex mutex;
    std::condition_variable rung;
    bool ringing = false;

    void Ring()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ringing = true;
        }
        rung.notify_one();
    }
    void Wait(std::chrono::milliseconds most)
    {
        std::unique_lock<std::mutex> lock(mutex);
        rung.wait_for(lock, most, [this] { return ringing; });
        ringing = false;
    }
};

// How often the stop and silence rules are asked while nothing arrives.
constexpr std::chrono::milliseconds kRuleCheck{20};

// "The timer did not answer for 2 seconds."
std::string UnansweredText(std::chrono::milliseconds silence)
{
    const long seconds = long((silence.count() + 999) / 1000);
    return "The timer did not answer for " + std::to_string(seconds) + (seconds == 1 ? " second." : " seconds.");
}

}  // namespace

DownloadResult RunDownload(DownloadSession& session, RecordListDocument& document, const DownloadRules& rules,
                           const std::function<void(const DownloadProgress&)>& progress)
{
    CountingDocument target(document);
    // Shared with the reader's wake, which may outlive this call by a
    // request; the session never calls it once disconnected.
    auto bell = std::make_shared<Doorbell>();
    session.Connect([bell] { bell->Ring(); });

    bool anyData = false;
    Clock::time_point lastData = Clock::now();
    // A silence is the end only while the timer answers: a request that has
    // not come back for as long is a timer that stopped answering.
    std::uint64_t readsSeen = 0;
    Clock::time_point lastAnswer = lastData;
    std::optional<std::uint64_t> finishedAt;
    DownloadResult result;
    auto end = [&](DownloadOutcome outcome) {
        session.Disconnect();
        result.outcome = outcome;
        return result;
    };

    for (;;) {
        if (rules.stop && rules.stop()) {
            result.droppedBytes += session.Decoder().Held();
            return end(DownloadOutcome::Interrupted);
        }
        const DownloadSession::Progress p = session.Process(target);
        result.droppedBytes += p.dropped;
        if (p.data) {
            anyData = true;
            lastData = Clock::now();
            if (progress)
                progress({document.RecordCount(), target.entries});
        }
        if (p.ended) {
            result.problem = session.Problem();  // empty but for a timer not opened or not read
            return end(*p.ended);
        }
        if (p.more)
            continue;
        if (rules.finished) {
            // The reader may be inside the read that brings the last bytes,
            // which may leave the end of its last report to the read after
            // it: the download ends once that one is decoded too.
            if (!finishedAt && session.IsConnected() && rules.finished())
                finishedAt = session.ReadsMade() + 2;
            if (finishedAt && session.ReadsDecoded() >= *finishedAt) {
                result.droppedBytes += session.Decoder().Held();
                return end(DownloadOutcome::Finished);
            }
        } else if (session.IsConnected()) {
            const Clock::time_point now = Clock::now();
            if (session.ReadsMade() != readsSeen) {
                readsSeen = session.ReadsMade();
                lastAnswer = now;
            }
            // A request that has not come back holds what the reader read
            // before it in the same read: the system's own time-out ends it,
            // handing those bytes over with the failure. A timer that keeps
            // answering empty has sent everything.
            if (now - lastAnswer >= rules.unansweredWait) {
                result.droppedBytes += session.Decoder().Held();
                result.problem = UnansweredText(rules.unansweredWait);
                return end(DownloadOutcome::ReadFailed);
            }
            const std::chrono::milliseconds silence = anyData ? rules.idleWait : rules.firstByteWait;
            if (now - lastData >= silence && now - lastAnswer < silence) {
                result.droppedBytes += session.Decoder().Held();
                return end(DownloadOutcome::Finished);
            }
        }
        bell->Wait(kRuleCheck);
    }
}

}  // namespace vt
