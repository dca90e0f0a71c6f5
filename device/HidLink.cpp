#include "device/HidLink.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace vt {

std::string DescribeOpenRefusal(int error)
{
    // Short enough for the window's status bar at its least width.
    if (error == EACCES || error == EPERM) {
        const std::string advice = TimerAccessAdvice();
        return advice.empty() ? "No access to the timer." : "No access to the timer: " + advice + ".";
    }
    return "The timer cannot be opened: " + std::string(std::strerror(error)) + ".";
}

void HidLink::SetBackend(HidBackend* backend)
{
    Close();
    m_backend = backend;
}

bool HidLink::Open()
{
    Close();
    m_problem.clear();
    if (m_backend == nullptr)
        return false;
    const std::vector<HidListing> listings = m_backend->List();
    std::string refused;
    for (const HidListing& listing : listings) {
        const std::string& path = listing.path;
        std::string refusal;
        std::unique_ptr<HidDevice> device = m_backend->TryOpen(path, refusal);
        if (!device) {
            // Held by another program, or not this user's to open: when the
            // list names it as the timer, the user is told why.
            if (refused.empty() && listing.identified && listing.attributes.vendorId == vendorId &&
                listing.attributes.productId == productId && listing.usagePage == kTimerUsagePage)
                refused = refusal;
            continue;
        }
        if (!device->GetAttributes(attributes))
            continue;
        if (attributes.vendorId != vendorId || attributes.productId != productId)
            continue;
        if (!device->GetCaps(caps))
            continue;
        // The timer's own collection only: a composite device's keyboard and
        // mouse collections (which Windows refuses to open) carry the same
        // identifiers.
        if (caps.usagePage != kTimerUsagePage)
            continue;
        m_path = path;
        m_device = std::move(device);
        m_reportPos = 0;
        m_reportPending = 0;
        return true;
    }
    m_problem = refused;
    return false;
}

void HidLink::Close()
{
    m_device.reset();
    m_path.clear();
}

void HidLink::Report(const HidFailure& failure)
{
    const DiagnosticSink sink = m_sink != nullptr ? m_sink : WriteDiagnosticLine;
    std::string line;
    try {
        if (failure.unsupported) {
            m_problem = failure.text;
            line = failure.text;
        } else {
            char code[32];
            std::snprintf(code, sizeof code, "(0x%lx) : ", failure.code);
            line = code + failure.text;
            if (failure.unanswered)
                m_problem = failure.text;
        }
        line += "\r\n";
    } catch (const std::bad_alloc&) {
        // No memory for the text: the code alone, which needs none.
        char code[32];
        std::snprintf(code, sizeof code, "(0x%lx)\r\n", failure.code);
        sink(code);
        return;
    }
    sink(line.c_str());
}

bool HidLink::Read(std::uint8_t* destination, std::size_t capacity, std::size_t& delivered)
{
    delivered = 0;
    if (!m_device)
        return false;
    for (;;) {
        if (m_reportPending > 0) {
            const std::size_t m = std::min(m_reportPending, capacity - delivered);
            std::memcpy(destination + delivered, m_reportBuffer + m_reportPos, m);
            m_reportPos += m;
            m_reportPending -= m;
            delivered += m;
            if (delivered == capacity)
                return true;  // the rest of the report waits for the next call
        }

        m_reportBuffer[0] = kReportId;
        std::memset(m_reportBuffer + 1, 0xFF, kReportBufferSize - 1);
        HidFailure failure;
        if (!m_device->GetInputReport(m_reportBuffer, kReportLength, failure)) {
            Report(failure);
            if (m_reportBuffer[1] == 0xFF)
                return false;  // nothing arrived
        }

        // The device never sends more than 126; a larger count must not take
        // us past the 128-byte report.
        m_reportPending = std::min<std::size_t>(m_reportBuffer[1], kMaxReportCount);
        m_reportPos = 2;
        if (m_reportPending == 0)
            return true;
    }
}

}  // namespace vt
