// A connection to the timer as a program holds it: the reader thread that
// reads the device and the decoder that turns what it hands over into
// records, on the owner's thread. The window's download controller and
// `vtd download` both use it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "data/Settings.h"
#include "device/DeviceReader.h"
#include "device/DownloadDecoder.h"
#include "device/DownloadOutcome.h"

namespace vt {

class DownloadSession {
public:
    // A download names an untitled document into the settings' record
    // folder, read at every record it starts: a save moves the folder while
    // the session lives.
    explicit DownloadSession(const Settings& settings);
    ~DownloadSession();
    DownloadSession(const DownloadSession&) = delete;
    DownloadSession& operator=(const DownloadSession&) = delete;

    // The device to talk to; disconnects first. Null: none.
    void SetBackend(std::shared_ptr<HidBackend> backend);
    void SetReaderOptions(const DeviceReader::Options& options) { m_options = options; }

    enum class State {
        Closed,
        Opening,  // the reader is opening the timer
        Open,
    };

    // Starts a connection: a reader thread opens the timer, once the reader
    // of the connection before has let its device go, and reads it. `wake`
    // runs on the reader's thread whenever news waits for Process; never once
    // Disconnect or the next Connect has returned.
    void Connect(DeviceReader::Wake wake);
    // A connection whose news comes from `source` instead of a reader thread:
    // tests decide what arrives and when. `source` fills a batch and returns
    // true, or returns false when nothing waits.
    void ConnectToSource(std::function<bool(ReaderBatch&)> source);
    // Lets the timer go at once, even while a request is in flight; nothing
    // read from now on reaches a document.
    void Disconnect();

    State LinkState() const { return m_state; }
    bool IsConnected() const { return m_state == State::Open; }
    // The path of the open device as the backend enumerated it; empty
    // unless open.
    const std::string& OpenPath() const { return m_openPath; }
    // Why the timer could not be read, for the user, when the system cannot
    // make the requests at all or refused a timer it lists; empty otherwise.
    // Kept until the next Connect.
    const std::string& Problem() const { return m_problem; }
    // Whether every reader so far has closed its device.
    bool Released() const;
    // The reads of the link the reader has made so far, and those whose
    // answers are decoded: once the second has passed what the first said at
    // some moment, everything the timer had sent by then is in the document.
    std::uint64_t ReadsMade() const { return m_reader ? m_reader->Reads() : 0; }
    std::uint64_t ReadsDecoded() const { return m_readsDecoded; }

    // What a call tells besides the bytes: at most one of the open and the
    // end, or neither.
    struct Progress {
        bool opened = false;  // the timer is open: "Connected!"
        // The download ended so, and the link is closed: NotFound,
        // ReadFailed, Corrupted or BufferFull.
        std::optional<DownloadOutcome> ended;
        bool more = false;        // news is left: call again
        bool data = false;        // stream bytes were taken
        bool paused = false;      // the timer paused (a cut unit was dropped)
        std::size_t dropped = 0;  // bytes of units a pause cut short
    };

    // Decodes what the reader handed over into `document`, until nothing
    // waits, `deadline` has passed or `maxUnits` units were applied. It
    // returns at the open and at the end, having closed the link already for
    // the end, so that the caller shows each in turn.
    Progress Process(DecoderDocument& document,
                     std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max(),
                     std::size_t maxUnits = std::numeric_limits<std::size_t>::max());

    DownloadDecoder& Decoder() { return m_decoder; }

private:
    void Close(State state = State::Closed);
    bool NextBatch();

    const Settings& m_settings;
    std::shared_ptr<HidBackend> m_backend;
    DeviceReader::Options m_options;
    std::unique_ptr<DeviceReader> m_reader;      // the connection's
    std::unique_ptr<DeviceReader> m_lastReader;  // stopped, perhaps still in a request
    std::function<bool(ReaderBatch&)> m_source;  // null while closed
    State m_state = State::Closed;
    std::string m_openPath;
    std::string m_problem;

    // The batch being decoded: bytes before m_at are taken, pauses before
    // m_pause are made.
    ReaderBatch m_batch;
    bool m_inBatch = false;
    std::uint64_t m_readsDecoded = 0;
    std::size_t m_at = 0;
    std::size_t m_pause = 0;
    DownloadDecoder m_decoder;
};

}  // namespace vt
