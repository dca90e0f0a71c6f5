// The connection to the timer as the window program holds it: the link and
// the decoder that reads it, made with the device to talk to and the folder
// a download is named into. The application owns the one session and hands
// it to whoever needs it.
#pragma once

#include <memory>
#include <string>

#include "device/DownloadDecoder.h"
#include "device/HidLink.h"

namespace vt {

class DownloadSession {
public:
    // `defaultFolder` is read at every record a download starts, so it may
    // move (after a save) while the session lives.
    DownloadSession(HidBackend* backend, const std::string& defaultFolder);
    DownloadSession(const DownloadSession&) = delete;
    DownloadSession& operator=(const DownloadSession&) = delete;

    // Closes the link first: an open device belongs to the old backend.
    void SetBackend(HidBackend* backend) { m_link.SetBackend(backend); }

    // Opens the timer; a partial unit held from an earlier connection is
    // dropped.
    bool Connect();
    void Disconnect() { m_link.Close(); }
    bool IsConnected() const { return m_link.IsOpen(); }

    // One decoder pass into `document`, reading for at most about
    // kPassBudget so that the window answers in between; a timer with more to
    // send is read on at the next pass.
    static constexpr std::chrono::milliseconds kPassBudget{25};
    DownloadDecoder::PassResult Pass(DecoderDocument& document)
    {
        return m_decoder->Pass(m_link, document, m_defaultFolder, std::chrono::steady_clock::now() + kPassBudget);
    }

    HidLink& Link() { return m_link; }
    const HidLink& Link() const { return m_link; }
    DownloadDecoder& Decoder() { return *m_decoder; }

private:
    HidLink m_link;
    std::unique_ptr<DownloadDecoder> m_decoder;  // its buffer is 64 KiB
    const std::string& m_defaultFolder;
};

}  // namespace vt
