#include "device/DownloadSession.h"

#include <algorithm>
#include <utility>

namespace vt {

DownloadSession::DownloadSession(const Settings& settings) : m_settings(settings) {}

DownloadSession::~DownloadSession() { Disconnect(); }

void DownloadSession::SetBackend(std::shared_ptr<HidBackend> backend)
{
    Disconnect();
    m_backend = std::move(backend);
}

void DownloadSession::Connect(DeviceReader::Wake wake)
{
    Disconnect();
    m_problem.clear();
    m_readsDecoded = 0;
    m_reader = std::make_unique<DeviceReader>(m_backend, m_lastReader.get(), std::move(wake), m_options);
    DeviceReader& reader = *m_reader;
    m_source = [&reader](ReaderBatch& batch) { return reader.Take(batch); };
    m_state = State::Opening;
}

void DownloadSession::ConnectToSource(std::function<bool(ReaderBatch&)> source)
{
    Disconnect();
    m_problem.clear();
    m_readsDecoded = 0;
    m_source = std::move(source);
    m_state = State::Opening;
}

void DownloadSession::Disconnect() { Close(); }

void DownloadSession::Close(State state)
{
    if (m_reader) {
        m_reader->Stop();
        m_lastReader = std::move(m_reader);
    }
    m_source = nullptr;
    m_state = state;
    m_openPath.clear();
    // What the old reader handed over is never decoded.
    m_batch.Clear();
    m_inBatch = false;
}

bool DownloadSession::Released() const { return !m_reader && (!m_lastReader || m_lastReader->Released()); }

bool DownloadSession::NextBatch()
{
    if (m_inBatch)
        return true;
    if (!m_source)
        return false;
    if (!m_source(m_batch)) {
        // Nothing waits: the reads made so far are all decoded.
        m_readsDecoded = std::max(m_readsDecoded, m_batch.reads);
        return false;
    }
    m_inBatch = true;
    m_at = 0;
    m_pause = 0;
    return true;
}

DownloadSession::Progress DownloadSession::Process(DecoderDocument& document,
                                                   std::chrono::steady_clock::time_point deadline,
                                                   std::size_t maxUnits)
{
    Progress p;
    // A call decodes something before it looks at the clock, so that a late
    // caller still moves on.
    bool decoded = false;
    auto spent = [&] { return maxUnits == 0 || (decoded && std::chrono::steady_clock::now() >= deadline); };
    while (NextBatch()) {
        if (m_batch.opened) {
            m_batch.opened = false;
            m_state = State::Open;
            m_openPath = m_batch.openPath;
            m_decoder.ResetStream();  // a unit cut short by the last connection is gone
            p.opened = true;
            p.more = true;
            return p;
        }
        if (m_batch.notFound) {
            m_problem = m_batch.problem;
            Close();
            p.ended = DownloadOutcome::NotFound;
            return p;
        }

        // The bytes, each stretch up to the next pause.
        const std::vector<std::uint8_t>& bytes = m_batch.bytes;
        const std::vector<std::size_t>& pauses = m_batch.pauses;
        while (m_at < bytes.size() || m_pause < pauses.size()) {
            const std::size_t end = m_pause < pauses.size() ? pauses[m_pause] : bytes.size();
            if (m_at < end) {
                if (spent()) {
                    p.more = true;
                    return p;
                }
                const DownloadDecoder::Result r =
                    m_decoder.Decode(bytes.data() + m_at, end - m_at, document, m_settings.DefaultPath(), deadline, maxUnits);
                decoded = true;
                m_at += r.used;
                maxUnits -= r.units;
                p.data = p.data || r.used > 0;
                if (r.ended) {
                    // The link goes before the user is told, and the bytes
                    // after the failing unit are never decoded.
                    Close();
                    p.ended = r.ended;
                    return p;
                }
                if (m_at < end) {
                    p.more = true;
                    return p;
                }
            }
            if (m_pause < pauses.size()) {
                p.dropped += m_decoder.Pause();
                p.paused = true;
                ++m_pause;
            }
        }

        if (m_batch.ended) {
            // The whole units before the failed request are in; a unit cut
            // short stays held until the next connection drops it.
            m_problem = m_batch.problem;
            Close();
            p.ended = DownloadOutcome::ReadFailed;
            return p;
        }
        m_inBatch = false;
        m_readsDecoded = m_batch.reads;
        if (spent()) {
            p.more = true;
            return p;
        }
    }
    return p;
}

}  // namespace vt
