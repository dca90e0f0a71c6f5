// A download decoded twice, the way the program decodes one: a scripted
// timer behind a HidLink, read as the reader thread reads it (126 bytes a
// request, each read added to a batch with AddRead), the batches handed to a
// DownloadSession and decoded by its Process calls, all on this thread so
// that every run is the same. In pieces, the input picks the report sizes,
// where the timer answers empty, how many reads a batch holds when the
// session may take it and how many units each Process call may decode, so
// that batch edges and decoding slices fall anywhere, inside a unit and
// between a pause and the bytes after it. Whole, the bytes the pieces kept
// arrive in full reports, in one batch, decoded in one call. Both must give
// the same records, path name, modified flag, calls on the document, outcome
// and message, and the whole must give what the unit rules say. The decoder
// fuzzer and its corpus test share this, so that CI runs the very check the
// fuzzer runs.
//
// An input is read as:
//   byte 0    bits 0-2: report sizes that follow, less one
//             bits 3-5: burst lengths that follow, less one
//             bit 6: the document already holds an opened record file
//             bit 7: the timer is pulled out once it has sent everything,
//             instead of falling silent
//   byte 1    the append (record or entry) that runs out of memory; 0 for
//             none; 255 for none, and the stream is repeated to more than
//             64 KiB, a long download over hundreds of batches (rare on
//             purpose: such an input costs fifty ordinary ones)
//   byte 2    bits 0-2: batch lengths that follow, less one
//             bits 3-5: unit limits that follow, less one
//             bits 6-7: unused
//   sizes     stream bytes per input report, bits 0-6 modulo 127; 0 is an
//             empty answer (a pause of the timer); bit 7: the request fails
//             although the report arrives
//   bursts    reports the timer sends before it answers empty once; 0 for
//             no limit
//   batches   reads the reader has made when the session next asks for a
//             batch: 0 for none (the batch holds the open alone if the
//             session has not had it yet, else nothing waits); 255 for every
//             read until the timer has nothing more to send
//   limits    the units each Process call may decode (its maxUnits): 0 for no
//             limit; 255 for none (the call takes the open, the pauses and
//             the end only)
//   the rest  the timer's byte stream
// Every list is used in turn, over and over. A list that could never move
// the download on (only empty answers, only empty batches, only calls that
// may decode nothing) counts as its default: full reports, every read in
// one batch, no limit.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceReader.h"
#include "device/DownloadOutcome.h"
#include "device/DownloadSession.h"
#include "device/DownloadStream.h"
#include "device/HidLink.h"
#include "tests/TestSupport.h"
#include "tests/core/RecordingDocument.h"

namespace vt::fuzz {

using test::DocumentCall;

struct ReportSize {
    std::size_t bytes = HidLink::kMaxReportCount;
    bool requestFails = false;
};

inline constexpr std::uint8_t kLongStream = 255;  // byte 1
inline constexpr std::size_t kEveryRead = 255;    // a batch length
inline constexpr std::size_t kNoUnits = 255;      // a unit limit

struct DecoderInput {
    std::vector<ReportSize> reportSizes{ReportSize{}};
    std::vector<std::size_t> burstLengths{0};
    std::vector<std::size_t> batchReads{kEveryRead};
    std::vector<std::size_t> unitLimits{0};
    std::size_t failingAppend = 0;
    bool opened = false;
    bool pulledOut = false;
    std::vector<std::uint8_t> stream;
};

// False when the input is too short to say how to deliver its stream.
inline bool ParseDecoderInput(const std::uint8_t* data, std::size_t size, DecoderInput& input)
{
    if (size < 3)
        return false;
    const std::size_t sizes = (data[0] & 7u) + 1, bursts = (data[0] >> 3 & 7u) + 1;
    const std::size_t batches = (data[2] & 7u) + 1, limits = (data[2] >> 3 & 7u) + 1;
    std::size_t at = 3;
    if (size < at + sizes + bursts + batches + limits)
        return false;
    input.reportSizes.clear();
    for (std::size_t i = 0; i < sizes; ++i, ++at)
        input.reportSizes.push_back({(data[at] & 0x7Fu) % (HidLink::kMaxReportCount + 1), (data[at] & 0x80) != 0});
    if (std::all_of(input.reportSizes.begin(), input.reportSizes.end(), [](ReportSize s) { return s.bytes == 0; }))
        input.reportSizes = {ReportSize{}};
    input.burstLengths.assign(data + at, data + at + bursts);
    at += bursts;
    input.batchReads.assign(data + at, data + at + batches);
    at += batches;
    if (std::all_of(input.batchReads.begin(), input.batchReads.end(), [](std::size_t n) { return n == 0; }))
        input.batchReads = {kEveryRead};
    input.unitLimits.assign(data + at, data + at + limits);
    at += limits;
    if (std::all_of(input.unitLimits.begin(), input.unitLimits.end(), [](std::size_t n) { return n == kNoUnits; }))
        input.unitLimits = {0};
    const bool longStream = data[1] == kLongStream;
    input.failingAppend = longStream ? 0 : data[1];
    input.opened = (data[0] & 0x40) != 0;
    input.pulledOut = (data[0] & 0x80) != 0;
    input.stream.assign(data + at, data + size);
    if (longStream && !input.stream.empty()) {
        const std::vector<std::uint8_t> once = input.stream;
        while (input.stream.size() <= 65536)
            input.stream.insert(input.stream.end(), once.begin(), once.end());
    }
    return true;
}

// A timer that sends its stream in the input's report sizes and answers
// empty after every burst of the input's length.
class ScriptedTimer final : public HidBackend {
public:
    ScriptedTimer(const std::vector<std::uint8_t>& stream, const DecoderInput& input)
        : m_stream(stream), m_input(input)
    {
    }

    std::vector<std::string> Enumerate() override { return {"fuzz:timer"}; }
    std::unique_ptr<HidDevice> Open(const std::string&) override { return std::make_unique<Handle>(*this); }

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
        const std::size_t burstLength = m_input.burstLengths[m_burst % m_input.burstLengths.size()];
        ReportSize size{0, false};
        if (burstLength == 0 || m_reportsInBurst < burstLength)
            size = m_input.reportSizes[m_report++ % m_input.reportSizes.size()];
        const std::size_t n = std::min({size.bytes, Remaining(), length - 2});
        std::copy_n(m_stream.begin() + std::ptrdiff_t(m_sent), n, report + 2);
        report[1] = std::uint8_t(n);
        m_sent += n;
        if (n == 0) {
            m_reportsInBurst = 0;
            ++m_burst;
        } else {
            ++m_reportsInBurst;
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
    std::size_t m_burst = 0;
    std::size_t m_reportsInBurst = 0;
};

inline const char* OutcomeName(DownloadOutcome outcome)
{
    switch (outcome) {
    case DownloadOutcome::Finished:
        return "finished";
    case DownloadOutcome::NotFound:
        return "not found";
    case DownloadOutcome::ReadFailed:
        return "pulled out";
    case DownloadOutcome::Corrupted:
        return "corrupted";
    case DownloadOutcome::BufferFull:
        return "buffer full";
    case DownloadOutcome::Interrupted:
        return "interrupted";
    }
    return "?";
}

// The default folder an untitled document is named into.
inline const std::string kFolder = "D";

struct Decoding {
    DownloadOutcome outcome = DownloadOutcome::Finished;
    std::string message;  // the one the download ended with, if any
    RecordList records;
    std::string pathName;
    bool modified = false;
    std::vector<DocumentCall> calls;  // what the decoder asked of the document
    // What the decoder could use of the stream: the bytes of a unit cut
    // short by a pause are gone, and after a failing unit nothing counts.
    std::vector<std::uint8_t> kept;
    std::string fault;  // a broken rule seen within this one decoding

    void Fault(const std::string& what)
    {
        if (fault.empty())
            fault = what;
    }
};

// Appends among the calls from the `from`-th on: units the decoder took up.
inline std::size_t AppendsSince(const std::vector<DocumentCall>& calls, std::size_t from)
{
    return std::size_t(std::count_if(calls.begin() + std::ptrdiff_t(from), calls.end(),
                                     [](const DocumentCall& call) { return call.IsAppend(); }));
}

// An opened file's one record lets entries arrive before any header.
inline RecordList RecordsBefore(const DecoderInput& input)
{
    RecordList records;
    if (input.opened)
        records.Assign({TimingRecord{RecordHeader{{9, 0x10, 0x0C, 0, 0x21, 0}}, {}}});
    return records;
}

// The reader thread's part on the caller's thread: it reads the link as the
// thread does and hands over as many reads a batch as the input says. It
// also works out, from the pauses it hands over, which bytes the decoder can
// use.
class ScriptedReader {
public:
    ScriptedReader(HidLink& link, const ScriptedTimer& timer, const std::vector<std::uint8_t>& stream,
                   const DecoderInput& input, Decoding& decoding)
        : m_link(link), m_timer(timer), m_stream(stream), m_input(input), m_decoding(decoding)
    {
    }

    bool Take(ReaderBatch& batch)
    {
        batch.Clear();
        const std::size_t reads = m_input.batchReads[m_taken++ % m_input.batchReads.size()];
        if (!m_openTold) {
            batch.opened = true;
            batch.openPath = m_link.OpenPath();
            m_openTold = true;
        }
        std::uint8_t buffer[HidLink::kMaxReportCount];
        for (std::size_t i = 0; !m_done && (reads == kEveryRead || i < reads); ++i) {
            std::size_t n = 0;
            const bool ok = m_link.Read(buffer, sizeof buffer, n);
            AddRead(batch, buffer, n, ok ? sizeof buffer : n, m_reads);
            if (!ok) {
                batch.ended = true;
                batch.problem = m_link.Problem();
                m_done = true;
            } else if (n < sizeof buffer && m_timer.Remaining() == 0) {
                m_done = true;  // it answered empty with everything sent
            }
        }
        if (batch.Empty())
            return false;
        Keep(batch);
        return true;
    }

    // The timer has nothing more to send, or could not be read: the last
    // read was made.
    bool Done() const { return m_done; }
    std::size_t Handed() const { return m_handed; }
    // Keeps what came since the last pause: its whole units, and the start
    // of a unit the decoder still holds.
    void KeepTheRest() { KeepUnitsFrom(m_handed, false); }

private:
    void Keep(const ReaderBatch& batch)
    {
        if (m_handed + batch.bytes.size() > m_stream.size() ||
            !std::equal(batch.bytes.begin(), batch.bytes.end(), m_stream.begin() + std::ptrdiff_t(m_handed)))
            m_decoding.Fault("the link handed over bytes the timer did not send");
        for (std::size_t pause : batch.pauses)
            KeepUnitsFrom(m_handed + pause, true);
        m_handed += batch.bytes.size();
    }
    // Keeps the stream from the last pause up to `to`; a pause at `to` drops
    // the unit it cuts short.
    void KeepUnitsFrom(std::size_t to, bool pause)
    {
        to = std::min(to, m_stream.size());
        const std::size_t end = pause ? to - (to - m_unitStart) % kUnitSize : to;
        m_decoding.kept.insert(m_decoding.kept.end(), m_stream.begin() + std::ptrdiff_t(m_unitStart),
                               m_stream.begin() + std::ptrdiff_t(end));
        m_unitStart = to;
    }

    HidLink& m_link;
    const ScriptedTimer& m_timer;
    const std::vector<std::uint8_t>& m_stream;
    const DecoderInput& m_input;
    Decoding& m_decoding;
    bool m_openTold = false;
    ReadState m_reads;  // as the reader thread starts
    bool m_done = false;
    std::size_t m_taken = 0;
    std::size_t m_handed = 0;     // stream bytes handed over
    std::size_t m_unitStart = 0;  // where the bytes that a pause would drop begin
};

// The input's Process calls until the timer has sent everything and answers
// empty (or is pulled out), or the download fails.
inline Decoding DecodeInPieces(const std::vector<std::uint8_t>& stream, const DecoderInput& input)
{
    Decoding d;
    ScriptedTimer timer(stream, input);
    HidLink link(&timer);
    link.SetDiagnosticSink([](const char*) {});
    test::RecordingDocument document;
    document.failingAppend = input.failingAppend;
    document.records = RecordsBefore(input);
    if (input.opened)
        document.pathName = "opened.VTD";
    if (!link.Open()) {
        d.Fault("the link does not open");
        return d;
    }
    ScriptedReader reader(link, timer, stream, input, d);

    // The device closes once the session lets go of its source, as the
    // reader thread closes it once stopped.
    struct Device {
        explicit Device(HidLink& l) : link(l) {}
        ~Device() { link.Close(); }
        HidLink& link;
    };
    const Settings settings = test::FolderSettings(kFolder);
    DownloadSession session(settings);
    session.ConnectToSource(
        [&reader, device = std::make_shared<Device>(link)](ReaderBatch& batch) { return reader.Take(batch); });

    // Steps that move nothing on (no byte, pause or event) come in runs no
    // longer than the input's lists allow: empty answers, empty batches and
    // calls that may decode nothing each repeat at most a list's length.
    const std::size_t maxSteps = (stream.size() + 2) * 2 * (input.reportSizes.size() + 3) *
                                 (input.batchReads.size() + 1) * (input.unitLimits.size() + 1);
    bool opened = false;
    std::size_t dropped = 0;
    std::optional<DownloadOutcome> end;
    for (std::size_t step = 0;; ++step) {
        if (step == maxSteps) {
            d.Fault("the download never ends");
            break;
        }
        const std::size_t limit = input.unitLimits[step % input.unitLimits.size()];
        const std::size_t maxUnits =
            limit == 0 ? std::numeric_limits<std::size_t>::max() : limit == kNoUnits ? 0 : limit;
        const std::size_t callsBefore = document.calls.size();
        const DownloadSession::Progress p =
            session.Process(document, std::chrono::steady_clock::time_point::max(), maxUnits);
        dropped += p.dropped;
        if (AppendsSince(document.calls, callsBefore) > maxUnits)
            d.Fault("a call decoded more units than it was given");
        if ((p.data || p.paused) && !opened)
            d.Fault("stream bytes before the open");
        if (p.opened) {
            if (opened)
                d.Fault("opened twice");
            opened = true;
            if (session.LinkState() != DownloadSession::State::Open || session.OpenPath() != "fuzz:timer")
                d.Fault("the session is not open on the timer after the open");
            continue;
        }
        if (!p.ended) {
            if (!p.more && reader.Done()) {
                d.outcome = DownloadOutcome::Finished;
                break;
            }
            continue;
        }
        // The download ended. The window shows it at once, and a message box
        // runs its own event loop: the timer must be let go before.
        end = p.ended;
        if (session.LinkState() != DownloadSession::State::Closed || link.IsOpen())
            d.Fault("the link is open when the download's end is shown");
        if (*p.ended == DownloadOutcome::ReadFailed) {
            if (!input.pulledOut || timer.Remaining() != 0)
                d.Fault("the read failed before the timer was pulled out");
            d.outcome = DownloadOutcome::ReadFailed;
        } else if (*p.ended == DownloadOutcome::Corrupted || *p.ended == DownloadOutcome::BufferFull) {
            const char* text = OutcomeWindowText(*p.ended);
            d.message = text != nullptr ? text : "(none)";
            d.outcome = *p.ended;
        } else {
            d.Fault(std::string("the download ended ") + OutcomeName(*p.ended));
        }
        break;
    }

    if (end) {
        const std::size_t calls = document.calls.size();
        const DownloadSession::Progress after = session.Process(document);
        if (after.opened || after.ended || after.data || document.calls.size() != calls)
            d.Fault("the session decoded on after the download ended");
    }
    reader.KeepTheRest();
    if (d.outcome == DownloadOutcome::Finished || d.outcome == DownloadOutcome::ReadFailed) {
        if (reader.Handed() != stream.size())
            d.Fault("bytes sent were never handed over");
        if (dropped != reader.Handed() - d.kept.size())
            d.Fault("the pauses dropped " + std::to_string(dropped) + " bytes, " +
                    std::to_string(reader.Handed() - d.kept.size()) + " were cut short");
        if (session.Decoder().Held() != d.kept.size() % kUnitSize)
            d.Fault("the decoder holds " + std::to_string(session.Decoder().Held()) + " bytes of a unit, " +
                    std::to_string(d.kept.size() % kUnitSize) + " came since the last pause");
    } else {
        // The failing unit is the one after those applied; what follows it
        // was never decoded. A failed append is among the calls, its unit
        // not among those applied.
        std::size_t applied = AppendsSince(document.calls, 0);
        if (d.outcome == DownloadOutcome::BufferFull) {
            if (applied == 0)
                d.Fault("the buffer was full without an append");
            else
                --applied;
        }
        const std::size_t failing = kUnitSize * (applied + 1);
        if (d.kept.size() < failing)
            d.Fault("the decoder failed on a unit it never had whole");
        else
            d.kept.resize(failing);
    }
    d.records = std::move(document.records);
    d.pathName = document.pathName;
    d.modified = document.modified;
    d.calls = std::move(document.calls);
    return d;
}

// What the unit rules make of a stream delivered whole: a header opens a
// record, an entry joins the last one, and either marks the document; the
// first record names an untitled document in the default folder; a bad type
// or an entry with no record is damage, a failed append fills the buffer, a
// cut-off unit is never seen, and the end is silence or a failed read as the
// timer does it.
inline Decoding DecodeByTheRules(const std::vector<std::uint8_t>& stream, const DecoderInput& input)
{
#ifdef _WIN32
    const std::string separator = "\\";
#else
    const std::string separator = "/";
#endif
    Decoding d;
    RecordList records = RecordsBefore(input);
    bool named = input.opened;
    std::size_t appends = 0;
    auto fail = [&](DownloadOutcome outcome, const char* message) {
        d.outcome = outcome;
        d.message = message;
        d.records = std::move(records);
        return d;
    };
    for (std::size_t at = 0; at + kUnitSize <= stream.size(); at += kUnitSize) {
        const std::uint8_t* unit = stream.data() + at;
        const unsigned type = unit[0] & 0x0Fu;
        const bool header = type == 0 || type == 9;
        if (type >= 10 || (!header && records.Empty()))
            return fail(DownloadOutcome::Corrupted, "Data corrupted");
        d.calls.push_back(header ? DocumentCall::AppendRecord(HeaderFromUnit(unit))
                                 : DocumentCall::AppendEntry(EntryFromUnit(unit)));
        if (++appends == input.failingAppend)
            return fail(DownloadOutcome::BufferFull, "Buffer full");
        if (header) {
            const RecordHeader h = HeaderFromUnit(unit);
            records.AppendRecord().header = h;
            if (!named) {
                std::string name = DownloadedRecordName(h, records.Count()) + "-" + DateText(h);
                name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\'; }),
                           name.end());
                d.calls.push_back(DocumentCall::SetPathName(kFolder + separator + name));
                named = true;
            }
        } else {
            records.AppendEntry(EntryFromUnit(unit));
        }
        d.calls.push_back(DocumentCall::SetModified());
    }
    d.outcome = input.pulledOut ? DownloadOutcome::ReadFailed : DownloadOutcome::Finished;
    d.records = std::move(records);
    return d;
}


// The first call on the document where two decodings part, or nothing.
inline std::string CallDisagreement(const std::vector<DocumentCall>& a, const char* aName,
                                    const std::vector<DocumentCall>& b, const char* bName)
{
    const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (mismatch.first == a.end() && mismatch.second == b.end())
        return {};
    const std::string at = std::to_string(mismatch.first - a.begin());
    const std::string aCall = mismatch.first != a.end() ? test::Describe(*mismatch.first) : "(none)";
    const std::string bCall = mismatch.second != b.end() ? test::Describe(*mismatch.second) : "(none)";
    return "document call " + at + ": " + aName + " \"" + aCall + "\", " + bName + " \"" + bCall + "\"";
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
    if (pieces.message != whole.message)
        return "message: in pieces \"" + pieces.message + "\", whole \"" + whole.message + "\"";
    return CallDisagreement(pieces.calls, "in pieces", whole.calls, "whole");
}

struct DecoderComparison {
    bool ran = false;          // the input said how to deliver its stream
    Decoding pieces;           // in the input's reports, batches and slices
    std::string disagreement;  // empty when everything agrees
};

inline DecoderComparison CompareDecoding(const std::uint8_t* data, std::size_t size)
{
    DecoderComparison c;
    DecoderInput input;
    if (!ParseDecoderInput(data, size, input))
        return c;
    c.ran = true;
    c.pieces = DecodeInPieces(input.stream, input);
    if (!c.pieces.fault.empty()) {
        c.disagreement = "in pieces: " + c.pieces.fault;
        return c;
    }

    DecoderInput once = input;
    once.reportSizes = {ReportSize{}};
    once.burstLengths = {0};
    once.batchReads = {kEveryRead};
    once.unitLimits = {0};
    const Decoding whole = DecodeInPieces(c.pieces.kept, once);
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
    if (rules.outcome != whole.outcome || rules.records != whole.records || rules.message != whole.message)
        c.disagreement = "the unit rules give " + std::string(OutcomeName(rules.outcome)) + " with " +
                         std::to_string(rules.records.Count()) + " records, the decoder " + OutcomeName(whole.outcome) +
                         " with " + std::to_string(whole.records.Count()) +
                         (rules.message == whole.message ? "" : ", and the download ends with another message");
    else
        c.disagreement = CallDisagreement(rules.calls, "the unit rules", whole.calls, "the decoder");
    return c;
}

}  // namespace vt::fuzz
