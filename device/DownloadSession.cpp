#include "device/DownloadSession.h"

namespace vt {

DownloadSession::DownloadSession(HidBackend* backend, const std::string& defaultFolder)
    : m_link(backend), m_decoder(std::make_unique<DownloadDecoder>()), m_defaultFolder(defaultFolder)
{
}

bool DownloadSession::Connect()
{
    if (!m_link.Open())
        return false;
    m_decoder->ResetStream();
    return true;
}

}  // namespace vt
