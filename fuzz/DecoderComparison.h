// A download decoded twice: in the report sizes and passes an input picks,
// and as one delivery of the same bytes. Both must give the same records, the
// same calls on the view and the same outcome, and the whole delivery must
// give what the unit rules say. The decoder fuzzer and its corpus test share
// this, so that CI runs the very check the fuzzer runs.
//
// An input is read as:
//   byte 0    bits 0-2: report sizes that follow, less one
//             bits 3-5: pass lengths that follow, less one
//             bit 6: the document already holds an opened record file
//             bit 7: the timer is pulled out once it has sent everything,
//             instead of falling silent
//   byte 1    the append (record or entry) that runs out of memory; 0 for
//             none; 255 for none, and the stream is repeated until it
//             overflows the decoder's buffer (rare on purpose: such an
//             input costs fifty ordinary ones)
//   sizes     stream bytes per input report, bits 0-6 modulo 127; 0 is an
//             empty answer (a pause of the timer); bit 7: the request fails
//             although the report arrives
//   lengths   reports per pass, each followed by an empty answer; 0 for no limit
//   the rest  the timer's byte stream
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "device/DownloadDecoder.h"
#include "device/DownloadStream.h"
#include "device/HidLink.h"
#include "device/RecordListDocument.h"

namespace vt::fuzz {

struct ReportSize {
    std::size_t bytes = HidLink::kMaxReportCount;
    bool requestFails = false;
};

struct DecoderInput {
    std::vector<ReportSize> reportSizes{ReportSize{}};
    std::vector<std::size_t> passLengths{0};
    std::size_t failingAppend = 0;
    bool opened = false;
    bool pulledOut = false;
    std::vector<std::uint8_t> stream;
};

inline constexpr std::uint8_t kOverflow = 255;

// False when the input is too short to say how to deliver its stream.
inline bool ParseDecoderInput(const std::uint8_t* data, std::size_t size, DecoderInput& input)
{
    if (size < 2)
        return false;
    const std::size_t sizes = (data[0] & 7u) + 1, lengths = (data[0] >> 3 & 7u) + 1;
    if (size < 2 + sizes + lengths)
        return false;
    input.reportSizes.clear();
    for (std::size_t i = 0; i < sizes; ++i)
        input.reportSizes.push_back({(data[2 + i] & 0x7Fu) % (HidLink::kMaxReportCount + 1), (data[2 + i] & 0x80) != 0});
    // Nothing but pauses would never send a byte.
    if (std::all_of(input.reportSizes.begin(), input.reportSizes.end(), [](ReportSize s) { return s.bytes == 0; }))
        input.reportSizes = {ReportSize{}};
    input.passLengths.assign(data + 2 + sizes, data + 2 + sizes + lengths);
    const bool overflow = data[1] == kOverflow;
    input.failingAppend = overflow ? 0 : data[1];
    input.opened = (data[0] & 0x40) != 0;
    input.pulledOut = (data[0] & 0x80) != 0;
    input.stream.assign(data + 2 + sizes + lengths, data + size);
    if (overflow && !input.stream.empty()) {
        // Past the buffer by more than a report, so that a pass fills it in
        // the middle of one.
        const std::vector<std::uint8_t> once = input.stream;
        while (input.stream.size() < DownloadDecoder::kBufferSize + 2 * HidLink::kMaxReportCount)
            input.stream.insert(input.stream.end(), once.begin(), once.end());
    }
    return true;
}

// A timer that sends its stream in the input's report sizes and ends every
// pass's read after the input's number of reports with an empty answer.
class ScriptedTimer final : public HidBackend {
public:
    ScriptedTimer(const std::vector<std::uint8_t>& stream, const DecoderInput& input)
        : m_stream(stream), m_input(input)
    {
    }

    std::vector<std::string> Enumerate() override { return {"fuzz:timer"}; }
    std::unique_ptr<HidDevice> Open(const std::string&) override { return std::make_unique<Handle>(*this); }

    std::size_t Sent() const { return m_sent; }
    std::size_t Remaining() const { return m_stream.size() - m_sent; }

private:
    class Handle final : public HidDevice {
    public:
        explicit Handle(ScriptedTimer& timer) : m_timer(timer) {}
        bool GetAttributes(HidAttributes& attributes) override
        {
            attributes.vendorId = kTimerVendorId;
            attributes.productId = kTimerProductId;
            return true;
        }
        bool GetCaps(HidCaps& caps) override
        {
            caps.usagePage = kTimerUsagePage;
            caps.inputReportLength = HidLink::kReportLength;
            return true;
        }
        bool GetInputReport(std::uint8_t* report, std::size_t length, HidFailure& failure) override
        {
            return m_timer.NextReport(report, length, failure);
        }

    private:
        ScriptedTimer& m_timer;
    };

    bool NextReport(std::uint8_t* report, std::size_t length, HidFailure& failure)
    {
        if (m_input.pulledOut && Remaining() == 0) {
            failure.code = 1;  // byte 1 left as the link set it: nothing arrived
            return false;
        }
        const std::size_t passLength = m_input.passLengths[m_pass % m_input.passLengths.size()];
        ReportSize size{0, false};
        if (passLength == 0 || m_reportsInPass < passLength)
            size = m_input.reportSizes[m_report++ % m_input.reportSizes.size()];
        const std::size_t n = std::min({size.bytes, Remaining(), length - 2});
        std::copy_n(m_stream.begin() + std::ptrdiff_t(m_sent), n, report + 2);
        report[1] = std::uint8_t(n);
        m_sent += n;
        if (n == 0) {
            m_reportsInPass = 0;
            ++m_pass;
        } else {
            ++m_reportsInPass;
        }
        if (size.requestFails) {
            failure.code = 2;
            return false;
        }
        return true;
    }

    const std::vector<std::uint8_t>& m_stream;
    const DecoderInput& m_input;
    std::size_t m_sent = 0;
    std::size_t m_report = 0;
    std::size_t m_pass = 0;
    std::size_t m_reportsInPass = 0;
};

// Runs out of memory at the input's append, as a long download may.
class LimitedDocument final : public RecordListDocument {
public:
    explicit LimitedDocument(std::size_t failingAppend) : m_failingAppend(failingAppend) {}
    void AppendRecord(const RecordHeader& header) override
    {
        Count();
        RecordListDocument::AppendRecord(header);
    }
    void AppendEntry(const LapEntry& entry) override
    {
        Count();
        RecordListDocument::AppendEntry(entry);
    }

private:
    void Count()
    {
        if (++m_appends == m_failingAppend)
            throw std::bad_alloc();
    }
    std::size_t m_failingAppend;
    std::size_t m_appends = 0;
};

enum class DecoderOutcome { Finished, PulledOut, Corrupted, BufferFull };

// One call a pass made on the document, as the window shows it. Kept small: an overflowing stream makes
// tens of thousands.
struct ViewCall {
    enum class Kind : std::uint8_t { Name, Date, Clear, Entry, Disconnect, Message };
    Kind kind = Kind::Clear;
    std::size_t index = 0;  // of a named record
    LapEntry entry{};
    std::string text;  // a name, a date or a message
    friend bool operator==(const ViewCall&, const ViewCall&) = default;
};

inline std::string Describe(const ViewCall& call)
{
    switch (call.kind) {
    case ViewCall::Kind::Name:
        return "name " + call.text + " @" + std::to_string(call.index);
    case ViewCall::Kind::Date:
        return "date " + call.text;
    case ViewCall::Kind::Clear:
        return "clear";
    case ViewCall::Kind::Entry: {
        std::string s = "entry";
        char hex[4];
        for (std::uint8_t b : call.entry.bytes) {
            std::snprintf(hex, sizeof hex, " %02x", b);
            s += hex;
        }
        return s;
    }
    case ViewCall::Kind::Disconnect:
        return "disconnect";
    case ViewCall::Kind::Message:
        return "message " + call.text;
    }
    return "?";
}

struct Decoding {
    DecoderOutcome outcome = DecoderOutcome::Finished;
    RecordList records;
    std::string pathName;
    bool modified = false;
    std::vector<ViewCall> viewCalls;
    // What the decoder could use of the stream: the bytes of a unit cut
    // short by a pause are gone.
    std::vector<std::uint8_t> kept;
    std::string fault;  // a broken rule seen within this one decoding
};

// The document as the decoder sees it: a plain record list, and every call
// recorded in the words of what the window shows for it.
class RecordingDocument final : public DecoderDocument {
public:
    RecordingDocument(HidLink& link, RecordListDocument& document, Decoding& decoding)
        : m_link(link), m_document(document), m_decoding(decoding)
    {
    }
    std::size_t RecordCount() const override { return m_document.RecordCount(); }
    void AppendRecord(const RecordHeader& header) override
    {
        m_document.AppendRecord(header);
        const std::size_t index = m_document.RecordCount() - 1;
        Call({ViewCall::Kind::Name, index, {}, RecordName(header, index + 1, 4)});
        Call({ViewCall::Kind::Date, 0, {}, DateText(header)});
        Call({ViewCall::Kind::Clear, 0, {}, {}});
    }
    void AppendEntry(const LapEntry& entry) override
    {
        m_document.AppendEntry(entry);
        Call({ViewCall::Kind::Entry, 0, entry, {}});
    }
    std::string PathName() const override { return m_document.PathName(); }
    void SetPathName(const std::string& path) override { m_document.SetPathName(path); }
    void SetModified() override { m_document.SetModified(); }
    void CloseLink() override
    {
        m_link.Close();
        Call({ViewCall::Kind::Disconnect, 0, {}, {}});
    }
    void ReportStreamFailure(const std::string& text) override
    {
        // The message's own event loop runs: the timer must be let go first.
        if (m_link.IsOpen())
            Fault("message shown with the link open");
        Call({ViewCall::Kind::Message, 0, {}, text});
    }

private:
    void Call(ViewCall call) { m_decoding.viewCalls.push_back(std::move(call)); }
    void Fault(const std::string& what)
    {
        if (m_decoding.fault.empty())
            m_decoding.fault = what;
    }
    HidLink& m_link;
    RecordListDocument& m_document;
    Decoding& m_decoding;
};

// An opened file's one record lets entries arrive before any header.
inline RecordList RecordsBefore(const DecoderInput& input)
{
    RecordList records;
    if (input.opened)
        records.Assign({TimingRecord{RecordHeader{{9, 0x10, 0x0C, 0, 0x21, 0}}, {}}});
    return records;
}

// Allocating the decoder's 64 KiB afresh for every decoding cost the fuzzer
// more than the decoding itself; one decoder wiped as new does the same.
inline DownloadDecoder& WipedDecoder()
{
    static const auto decoder = std::make_unique<DownloadDecoder>();
    std::fill(std::begin(decoder->streamBuffer), std::end(decoder->streamBuffer), std::uint8_t(0));
    decoder->ResetStream();
    decoder->busy = false;
    return *decoder;
}

// Decoder passes until the timer has sent everything and answers empty (or
// is pulled out), or until a pass gives up.
inline Decoding DecodeInPasses(const std::vector<std::uint8_t>& stream, const DecoderInput& input)
{
    Decoding d;
    ScriptedTimer timer(stream, input);
    HidLink link(&timer);
    link.SetDiagnosticSink([](const char*) {});
    LimitedDocument document(input.failingAppend);
    document.records = RecordsBefore(input);
    if (input.opened)
        document.pathName = "opened.VTD";
    RecordingDocument shown(link, document, d);
    DownloadDecoder& decoder = WipedDecoder();
    if (!link.Open()) {
        d.fault = "the link does not open";
        return d;
    }

    auto keep = [&](std::size_t from, std::size_t to) {
        d.kept.insert(d.kept.end(), stream.begin() + std::ptrdiff_t(from), stream.begin() + std::ptrdiff_t(to));
    };
    // Each byte sent ends a run of at most one pause per report size.
    const std::size_t maxPasses = (stream.size() + 2) * (input.reportSizes.size() + 2);
    std::size_t unitStart = 0;  // where the bytes that a pause would drop begin
    for (std::size_t pass = 0;; ++pass) {
        if (pass == maxPasses) {
            d.fault = "the download never ends";
            break;
        }
        const DownloadDecoder::PassResult result = decoder.Pass(link, shown, "D");
        if (decoder.busy) {
            d.fault = "the decoder stays busy";
            break;
        }
        if (result == DownloadDecoder::PassResult::Decoded || result == DownloadDecoder::PassResult::Waiting) {
            if (decoder.streamCount >= kUnitSize) {
                d.fault = "a whole unit is held after a pass";
                break;
            }
            continue;
        }
        if (result == DownloadDecoder::PassResult::Empty) {
            // An empty answer means the link held no report bytes either, so
            // everything sent has reached the decoder.
            const std::size_t sent = timer.Sent();
            if (timer.Remaining() == 0) {
                keep(unitStart, sent);
                d.outcome = DecoderOutcome::Finished;
                break;
            }
            keep(unitStart, sent - (sent - unitStart) % kUnitSize);
            unitStart = sent;
            continue;
        }
        if (result == DownloadDecoder::PassResult::ReadFailed && input.pulledOut && timer.Remaining() == 0) {
            // The failed request came with the link's report bytes used up
            // too, so the decoder holds everything sent.
            keep(unitStart, timer.Sent());
            d.outcome = DecoderOutcome::PulledOut;
            if (link.IsOpen())
                d.fault = "the link stays open after the timer was pulled out";
            break;
        }
        if (result == DownloadDecoder::PassResult::Corrupted || result == DownloadDecoder::PassResult::BufferFull) {
            keep(unitStart, stream.size());
            d.outcome = result == DownloadDecoder::PassResult::Corrupted ? DecoderOutcome::Corrupted
                                                                          : DecoderOutcome::BufferFull;
            if (link.IsOpen())
                d.fault = "the link stays open after a failed pass";
            break;
        }
        d.fault = "a pass gave result " + std::to_string(int(result));
        break;
    }
    d.records = std::move(document.records);
    d.pathName = document.pathName;
    d.modified = document.modified;
    return d;
}

// What the unit rules make of a stream delivered whole: a header opens a
// record, an entry joins the last one, a bad type or an entry with no record
// is damage, a failed append fills the buffer, a cut-off unit is never seen,
// and the end is silence or a failed read as the timer does it.
inline Decoding DecodeByTheRules(const std::vector<std::uint8_t>& stream, const DecoderInput& input)
{
    Decoding d;
    RecordList records = RecordsBefore(input);
    std::size_t appends = 0;
    for (std::size_t at = 0; at + kUnitSize <= stream.size(); at += kUnitSize) {
        const std::uint8_t* unit = stream.data() + at;
        const unsigned type = unit[0] & 0x0Fu;
        const bool header = type == 0 || type == 9;
        if (type >= 10 || (!header && records.Empty())) {
            d.outcome = DecoderOutcome::Corrupted;
            d.records = std::move(records);
            return d;
        }
        if (++appends == input.failingAppend) {
            d.outcome = DecoderOutcome::BufferFull;
            d.records = std::move(records);
            return d;
        }
        if (header)
            records.AppendRecord().header = HeaderFromUnit(unit);
        else
            records.AppendEntry(EntryFromUnit(unit));
    }
    d.outcome = input.pulledOut ? DecoderOutcome::PulledOut : DecoderOutcome::Finished;
    d.records = std::move(records);
    return d;
}

inline const char* OutcomeName(DecoderOutcome outcome)
{
    switch (outcome) {
    case DecoderOutcome::Finished:
        return "finished";
    case DecoderOutcome::PulledOut:
        return "pulled out";
    case DecoderOutcome::Corrupted:
        return "corrupted";
    case DecoderOutcome::BufferFull:
        return "buffer full";
    }
    return "?";
}

inline std::string Disagreement(const Decoding& pieces, const Decoding& whole)
{
    if (pieces.outcome != whole.outcome)
        return std::string("outcome: in pieces ") + OutcomeName(pieces.outcome) + ", whole " +
               OutcomeName(whole.outcome);
    if (pieces.records != whole.records) {
        const auto& a = pieces.records.Records();
        const auto& b = whole.records.Records();
        const std::size_t at = std::size_t(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
        return "records: in pieces " + std::to_string(a.size()) + ", whole " + std::to_string(b.size()) +
               ", first difference at record " + std::to_string(at);
    }
    if (pieces.pathName != whole.pathName)
        return "path name: in pieces \"" + pieces.pathName + "\", whole \"" + whole.pathName + "\"";
    if (pieces.modified != whole.modified)
        return "modified flag differs";
    const auto mismatch = std::mismatch(pieces.viewCalls.begin(), pieces.viewCalls.end(), whole.viewCalls.begin(),
                                        whole.viewCalls.end());
    if (mismatch.first != pieces.viewCalls.end() || mismatch.second != whole.viewCalls.end()) {
        const auto at = std::to_string(mismatch.first - pieces.viewCalls.begin());
        const std::string a = mismatch.first != pieces.viewCalls.end() ? Describe(*mismatch.first) : "(none)";
        const std::string b = mismatch.second != whole.viewCalls.end() ? Describe(*mismatch.second) : "(none)";
        return "view call " + at + ": in pieces \"" + a + "\", whole \"" + b + "\"";
    }
    return {};
}

struct DecoderComparison {
    bool ran = false;          // the input said how to deliver its stream
    Decoding pieces;           // in the input's sizes and passes
    std::string disagreement;  // empty when everything agrees
};

inline DecoderComparison CompareDecoding(const std::uint8_t* data, std::size_t size)
{
    DecoderComparison c;
    DecoderInput input;
    if (!ParseDecoderInput(data, size, input))
        return c;
    c.ran = true;
    c.pieces = DecodeInPasses(input.stream, input);
    if (!c.pieces.fault.empty()) {
        c.disagreement = "in pieces: " + c.pieces.fault;
        return c;
    }

    DecoderInput once = input;
    once.reportSizes = {ReportSize{}};
    once.passLengths = {0};
    const Decoding whole = DecodeInPasses(c.pieces.kept, once);
    if (!whole.fault.empty()) {
        c.disagreement = "whole: " + whole.fault;
        return c;
    }
    if (whole.kept != c.pieces.kept) {
        c.disagreement = "whole: bytes were dropped without a pause";
        return c;
    }
    c.disagreement = Disagreement(c.pieces, whole);
    if (!c.disagreement.empty())
        return c;

    const Decoding rules = DecodeByTheRules(c.pieces.kept, input);
    if (rules.outcome != whole.outcome || rules.records != whole.records)
        c.disagreement = "the unit rules give " + std::string(OutcomeName(rules.outcome)) + " with " +
                         std::to_string(rules.records.Count()) + " records, the decoder " + OutcomeName(whole.outcome) +
                         " with " + std::to_string(whole.records.Count());
    return c;
}

}  // namespace vt::fuzz
