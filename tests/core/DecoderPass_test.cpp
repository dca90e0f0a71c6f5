// Decoder passes over the simulated timer, into a document that logs every
// call in the words of what the window shows for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <stdexcept>

#include "TestSupport.h"
#include "device/DeviceWatcher.h"
#include "device/DownloadDecoder.h"
#include "device/DownloadStream.h"
#include "device/RecordListDocument.h"
#include "device/SimulatedTimer.h"

namespace vt {
namespace {

using namespace vt::test;
using Result = DownloadDecoder::PassResult;

#ifdef _WIN32
const std::string kSep = "\\";
#else
const std::string kSep = "/";
#endif

constexpr Unit kHeader0512{0x00, 0x50, 0x03, 0x21, 0x00};  // MCH, 05/3/12
constexpr Unit kHeaderMsp{0x09, 0x10, 0x0C, 0x00, 0x21};   // MSP, 01/12/00
constexpr Unit kLap1{0x01, 0x10, 0x20, 0x30, 0x10};        // lap 1, 0:01'02.03
constexpr Unit kSpeed{0x06, 0x00, 0x21, 0x43, 0x21};

std::string Hex(const LapEntry& e)
{
    std::string s;
    char b[4];
    for (std::uint8_t x : e.bytes) {
        std::snprintf(b, sizeof b, "%02x", x);
        s += b;
    }
    return s;
}

// The document as the decoder sees it, logging every call in the words of
// what the window shows for it, over a plain record list.
class LoggingDocument final : public DecoderDocument {
public:
    LoggingDocument(HidLink& link, RecordListDocument& document) : m_link(link), m_document(document) {}

    std::size_t RecordCount() const override { return m_document.RecordCount(); }
    void AppendRecord(const RecordHeader& header) override
    {
        m_document.AppendRecord(header);
        const std::size_t index = m_document.RecordCount() - 1;
        log.push_back("name " + RecordName(header, index + 1, 4) + " @" + std::to_string(index));
        log.push_back("date " + DateText(header));
        log.push_back("clear");
    }
    void AppendEntry(const LapEntry& entry) override
    {
        m_document.AppendEntry(entry);
        log.push_back("entry " + Hex(entry));
    }
    std::string PathName() const override { return m_document.PathName(); }
    void SetPathName(const std::string& path) override { m_document.SetPathName(path); }
    void SetModified() override { m_document.SetModified(); }
    void CloseLink() override
    {
        m_link.Close();
        log.push_back("disconnect");
    }
    void ReportStreamFailure(const std::string& text) override
    {
        log.push_back(std::string(m_link.IsOpen() ? "open" : "closed") + " message " + text);
        if (onMessage)
            onMessage();
    }

    std::vector<std::string> log;
    std::function<void()> onMessage;

private:
    HidLink& m_link;
    RecordListDocument& m_document;
};

// A timer, a link to it and a document: what a pass works on.
struct Rig {
    explicit Rig(std::vector<std::uint8_t> stream = {})
    {
        link.SetDiagnosticSink([](const char*) {});
        sim.SetStream(std::move(stream));
        EXPECT_TRUE(link.Open());
    }
    Result Pass(const std::string& defaultPath = "D") { return decoder->Pass(link, shown, defaultPath); }
    std::vector<std::uint8_t> Held() const
    {
        return {decoder->streamBuffer, decoder->streamBuffer + decoder->streamCount};
    }

    SimulatedTimer sim;
    HidLink link{&sim};
    RecordListDocument document;
    LoggingDocument shown{link, document};
    std::unique_ptr<DownloadDecoder> decoder = std::make_unique<DownloadDecoder>();
};

TEST(DecoderPass, TwelveBytesGiveTwoUnitsAndTheLastTwoWaitAtTheFront)
{
    const auto stream = Units({kHeader0512, kLap1, kSpeed});
    Rig rig({stream.begin(), stream.begin() + 12});
    EXPECT_EQ(rig.Pass(), Result::Decoded);
    EXPECT_EQ(rig.document.records.At(0).entries.size(), 1u);
    EXPECT_EQ(rig.Held(), std::vector<std::uint8_t>(stream.begin() + 10, stream.begin() + 12));

    rig.sim.AppendStream({stream.begin() + 12, stream.end()});
    EXPECT_EQ(rig.Pass(), Result::Decoded);
    EXPECT_EQ(rig.document.records.At(0).entries.back(), EntryFromUnit(stream.data() + 10));
    EXPECT_EQ(rig.decoder->streamCount, 0u);
}

TEST(DecoderPass, FourBytesAreHeldUntilTheUnitIsComplete)
{
    const auto stream = Units({kHeader0512});
    Rig rig({stream.begin(), stream.begin() + 4});
    EXPECT_EQ(rig.Pass(), Result::Waiting);
    EXPECT_EQ(rig.decoder->streamCount, 4u);
    EXPECT_TRUE(rig.shown.log.empty());

    rig.sim.AppendStream({stream[4]});
    EXPECT_EQ(rig.Pass(), Result::Decoded);
    EXPECT_EQ(rig.document.RecordCount(), 1u);
}

TEST(DecoderPass, AnEmptyPassDropsTheHeldBytes)
{
    for (std::size_t held = 1; held <= 4; ++held) {
        SCOPED_TRACE(held);
        auto stream = Units({kHeader0512, kLap1});
        stream.resize(5 + held);
        Rig rig(stream);
        ASSERT_EQ(rig.Pass(), Result::Decoded);
        ASSERT_EQ(rig.decoder->streamCount, held);

        EXPECT_EQ(rig.Pass(), Result::Empty);
        EXPECT_EQ(rig.decoder->streamCount, 0u);

        // The next byte starts a new unit.
        rig.sim.AppendStream(Units({kSpeed}));
        EXPECT_EQ(rig.Pass(), Result::Decoded);
        EXPECT_EQ(rig.document.records.At(0).entries, LapEntries{EntryFromUnit(Units({kSpeed}).data())});
    }
}

TEST(DecoderPass, AHeaderShowsTheNewRecordAndMarksTheDocument)
{
    Rig rig(Units({kHeaderMsp}));
    rig.document.records = List({Record(Header(0x00), {}), Record(Header(0x09), {}), Record(Header(0x00), {})});
    rig.document.pathName = "/runs/opened.VTD";

    EXPECT_EQ(rig.Pass(), Result::Decoded);
    EXPECT_EQ(rig.shown.log, (std::vector<std::string>{"name MSP-0004 @3", "date 01/12/00", "clear"}));
    ASSERT_EQ(rig.document.RecordCount(), 4u);
    EXPECT_EQ(rig.document.records.At(3), Record(Header(0x09, 0x10, 0x0C, 0x00, 0x21, 0x00), {}));
    EXPECT_EQ(rig.document.pathName, "/runs/opened.VTD") << "an opened document keeps its path";
    EXPECT_TRUE(rig.document.modified);
}

TEST(DecoderPass, TheFirstHeaderNamesAnUntitledDocument)
{
    const struct {
        std::string defaultPath;
        std::string expected;
    } cases[] = {
        {"D", "D" + kSep + "MCH-0001-05312"},
        // At a root the separator is added all the same.
        {kSep, kSep + kSep + "MCH-0001-05312"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.defaultPath);
        Rig rig(Units({kHeader0512, kLap1}));
        EXPECT_EQ(rig.Pass(c.defaultPath), Result::Decoded);
        EXPECT_EQ(rig.document.pathName, c.expected);
        EXPECT_TRUE(rig.document.modified);

        // Later headers of the download leave the name alone, but every one
        // marks the document.
        rig.document.modified = false;
        rig.sim.AppendStream(Units({kHeaderMsp}));
        EXPECT_EQ(rig.Pass("elsewhere"), Result::Decoded);
        EXPECT_EQ(rig.document.pathName, c.expected);
        EXPECT_TRUE(rig.document.modified);
        EXPECT_EQ(rig.shown.log.back(), "clear");
    }
}

// Saved in the middle of a download: the entries that follow must mark the
// document again, or closing it would drop them without asking.
TEST(DecoderPass, EntriesAfterASaveMarkTheDocument)
{
    Rig rig(Units({kHeader0512}));
    ASSERT_EQ(rig.Pass(), Result::Decoded);
    rig.document.modified = false;  // the user saved
    rig.sim.AppendStream(Units({kLap1}));
    EXPECT_EQ(rig.Pass(), Result::Decoded);
    EXPECT_TRUE(rig.document.modified);
}

TEST(DecoderPass, TimeEntriesConvertByteFourAndSpeedsKeepIt)
{
    Rig rig;
    std::vector<std::uint8_t> stream = Units({kHeader0512});
    for (std::uint8_t type = 1; type <= 8; ++type) {
        const auto unit = Units({{type, 0x10, 0x20, 0x30, 0x21}});
        stream.insert(stream.end(), unit.begin(), unit.end());
    }
    rig.sim.SetStream(stream);
    ASSERT_EQ(rig.Pass(), Result::Decoded);

    const auto& entries = rig.document.records.At(0).entries;
    ASSERT_EQ(entries.size(), 8u);
    for (std::uint8_t type = 1; type <= 8; ++type) {
        const std::uint8_t byte4 = type <= 5 ? 12 : 0x21;
        EXPECT_EQ(entries[type - 1], Entry(type, 0x10, 0x20, 0x30, byte4, 0)) << int(type);
    }
    // Entries go to the view as stored.
    EXPECT_EQ(rig.shown.log[3], "entry 011020300c00");
    EXPECT_EQ(rig.shown.log[8], "entry 061020302100");
}

TEST(DecoderPass, ADamagedUnitStopsThePassAfterTheUnitsBeforeIt)
{
    for (std::uint8_t bad : {std::uint8_t(0x0A), std::uint8_t(0x0F), std::uint8_t(0x3B)}) {
        SCOPED_TRACE(int(bad));
        Rig rig(Units({kHeader0512, kLap1, {bad, 0, 0, 0, 0}, kSpeed, kHeaderMsp}));
        EXPECT_EQ(rig.Pass(), Result::Corrupted);
        const TimingRecord before{HeaderFromUnit(kHeader0512.data()), {EntryFromUnit(kLap1.data())}};
        EXPECT_EQ(rig.document.records.Records(), std::vector<TimingRecord>{before});
        ASSERT_GE(rig.shown.log.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(rig.shown.log.end() - 2, rig.shown.log.end()),
                  (std::vector<std::string>{"disconnect", "closed message Data corrupted"}));
        EXPECT_TRUE(rig.document.modified);
    }
}

TEST(DecoderPass, AnEntryBeforeAnyHeaderIsDamage)
{
    Rig rig(Units({kLap1, kHeader0512}));
    EXPECT_EQ(rig.Pass(), Result::Corrupted);
    EXPECT_EQ(rig.document.RecordCount(), 0u);
    EXPECT_EQ(rig.shown.log, (std::vector<std::string>{"disconnect", "closed message Data corrupted"}));
    EXPECT_FALSE(rig.document.modified);
}

TEST(DecoderPass, AnUnpluggedTimerClosesTheLinkWithoutAMessage)
{
    Rig rig(Units({kHeader0512, kLap1}));
    ASSERT_EQ(rig.Pass(), Result::Decoded);
    rig.sim.AppendStream(Units({kSpeed}));
    rig.sim.Unplug();
    rig.shown.log.clear();

    EXPECT_EQ(rig.Pass(), Result::ReadFailed);
    EXPECT_EQ(rig.shown.log, std::vector<std::string>{"disconnect"});
    EXPECT_FALSE(rig.link.IsOpen());
    EXPECT_EQ(rig.document.records.At(0).entries.size(), 1u) << "what arrived before stays";
    EXPECT_EQ(rig.Pass(), Result::NotOpen);
    EXPECT_FALSE(rig.decoder->busy);
}

// The simulated timer behind a link whose request number `failing` (counted
// from 1) fails with nothing, as when the timer is pulled out mid-pass.
class FailingRequest final : public HidBackend {
public:
    FailingRequest(SimulatedTimer& sim, std::size_t failing) : m_sim(sim), m_failing(failing) {}
    std::vector<std::string> Enumerate() override { return m_sim.Enumerate(); }
    std::unique_ptr<HidDevice> Open(const std::string& path) override
    {
        struct Device final : HidDevice {
            std::unique_ptr<HidDevice> inner;
            FailingRequest* owner = nullptr;
            bool GetAttributes(HidAttributes& a) override { return inner->GetAttributes(a); }
            bool GetCaps(HidCaps& c) override { return inner->GetCaps(c); }
            bool GetInputReport(std::uint8_t* report, std::size_t length, HidFailure& failure) override
            {
                if (++owner->m_requests == owner->m_failing) {
                    failure.code = 5;
                    return false;  // byte 1 keeps the 0xFF the link put there
                }
                return inner->GetInputReport(report, length, failure);
            }
        };
        auto device = std::make_unique<Device>();
        device->inner = m_sim.Open(path);
        device->owner = this;
        return device->inner ? std::move(device) : nullptr;
    }

private:
    SimulatedTimer& m_sim;
    std::size_t m_failing;
    std::size_t m_requests = 0;
};

TEST(DecoderPass, AFailedRequestKeepsTheWholeUnitsThePassAlreadyHad)
{
    // Two reports of one unit each arrive, the third request fails: both
    // units are decoded, the fraction after them is not, the link closes.
    SimulatedTimer sim;
    sim.SetStream(Units({kHeader0512, kLap1, kSpeed}));
    sim.SetReportSize(5);
    FailingRequest backend(sim, 3);
    HidLink link(&backend);
    link.SetDiagnosticSink([](const char*) {});
    ASSERT_TRUE(link.Open());
    RecordListDocument document;
    LoggingDocument shown(link, document);
    auto decoder = std::make_unique<DownloadDecoder>();

    EXPECT_EQ(decoder->Pass(link, shown, "D"), Result::ReadFailed);
    ASSERT_EQ(document.RecordCount(), 1u);
    EXPECT_EQ(document.records.At(0).entries.size(), 1u);
    EXPECT_EQ(shown.log.back(), "disconnect");
    EXPECT_FALSE(link.IsOpen());
    EXPECT_FALSE(decoder->busy);
}

TEST(DecoderPass, ATickDuringTheMessageChangesNothing)
{
    // While the message is open the timer is plugged in again: the view
    // reconnects (reopen, reset) and its next tick finds the pass busy.
    Rig rig(Units({kHeader0512, {0x0C, 1, 2, 3, 4}, kLap1}));
    Result nested = Result::Decoded;
    std::size_t logBefore = 0;
    rig.shown.onMessage = [&] {
        ASSERT_TRUE(rig.link.Open());
        rig.decoder->ResetStream();
        rig.sim.AppendStream(Units({kLap1}));
        logBefore = rig.shown.log.size();
        nested = rig.Pass();
    };
    EXPECT_EQ(rig.Pass(), Result::Corrupted);
    EXPECT_EQ(nested, Result::Busy);
    EXPECT_EQ(rig.shown.log.size(), logBefore);
    EXPECT_EQ(rig.document.records.At(0).entries.size(), 0u);
    EXPECT_EQ(rig.decoder->streamCount, 0u) << "the reset made during the message stands";
    EXPECT_FALSE(rig.decoder->busy);

    // The next tick takes what the timer sends now.
    EXPECT_EQ(rig.Pass(), Result::Decoded);
    EXPECT_EQ(rig.document.records.At(0).entries.size(), 1u);
}

// A document whose n-th append (counting records and entries) fails.
class FailingDocument final : public RecordListDocument {
public:
    FailingDocument(int failAt, bool badAlloc) : m_failAt(failAt), m_badAlloc(badAlloc) {}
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
        if (++m_appends == m_failAt) {
            if (m_badAlloc)
                throw std::bad_alloc();
            throw std::length_error("too many");
        }
    }
    int m_failAt;
    bool m_badAlloc;
    int m_appends = 0;
};

TEST(DecoderPass, AFailedAppendIsBufferFull)
{
    const auto stream = Units({kHeader0512, kLap1, kSpeed, kHeaderMsp, kLap1});
    const struct {
        int failAt;
        bool badAlloc;
        std::size_t records, entries, shownEntries;
    } cases[] = {
        {3, true, 1, 1, 1},   // the speed entry
        {4, true, 1, 2, 2},   // the second header
        {3, false, 1, 1, 1},  // any failure of the append counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failAt);
        SimulatedTimer sim;
        HidLink link(&sim);
        sim.SetStream(stream);
        ASSERT_TRUE(link.Open());
        FailingDocument document(c.failAt, c.badAlloc);
        LoggingDocument shown(link, document);
        auto decoder = std::make_unique<DownloadDecoder>();

        EXPECT_EQ(decoder->Pass(link, shown, "D"), Result::BufferFull);
        ASSERT_EQ(document.RecordCount(), c.records);
        EXPECT_EQ(document.records.At(0).entries.size(), c.entries);
        EXPECT_EQ(std::count_if(shown.log.begin(), shown.log.end(),
                                [](const std::string& s) { return s.rfind("entry", 0) == 0; }),
                  std::ptrdiff_t(c.shownEntries));
        EXPECT_EQ(std::count_if(shown.log.begin(), shown.log.end(),
                                [](const std::string& s) { return s.rfind("name", 0) == 0; }),
                  std::ptrdiff_t(c.records));
        EXPECT_EQ(std::vector<std::string>(shown.log.end() - 2, shown.log.end()),
                  (std::vector<std::string>{"disconnect", "closed message Buffer full"}));
        EXPECT_FALSE(decoder->busy);
    }
}

TEST(DecoderPass, APassPastItsDeadlineLeavesTheRestForTheNext)
{
    // Three-byte reports and a deadline already past: each pass takes one
    // report, a unit waits across passes, and the whole stream decodes as
    // it does in one pass.
    const auto stream = Units({kHeader0512, kLap1, kSpeed, kHeaderMsp, kLap1});
    Rig whole(stream);
    ASSERT_EQ(whole.Pass(), Result::Decoded);

    Rig cut(stream);
    cut.sim.SetReportSize(3);
    std::size_t passes = 0;
    Result result = Result::Decoded;
    while (result == Result::Decoded || result == Result::Waiting) {
        ASSERT_LT(++passes, 100u);
        const std::size_t before = cut.sim.Requests();
        result = cut.decoder->Pass(cut.link, cut.shown, "D", std::chrono::steady_clock::now());
        if (result != Result::Empty) {
            EXPECT_EQ(cut.sim.Requests() - before, 1u) << "one report per pass once the deadline is past";
        }
    }
    EXPECT_EQ(result, Result::Empty);
    EXPECT_EQ(passes, (stream.size() + 2) / 3 + 1);
    EXPECT_EQ(cut.document.records, whole.document.records);
    EXPECT_EQ(cut.shown.log, whole.shown.log);
}

TEST(DecoderPass, AStreamLongerThanTheBufferArrivesWhole)
{
    // 100,000 bytes: the first pass fills the buffer in the middle of a
    // report and of a unit; the link keeps the rest for the next pass.
    std::vector<TimingRecord> records;
    for (int r = 0; r < 200; ++r) {
        TimingRecord record{Header(r % 2 ? 0x09 : 0x00, 0x51, 0x03, 0x42, std::uint8_t(r)), {}};
        for (int i = 0; i < 99; ++i)
            record.entries.push_back(Time(EntryKind::LapTime, std::uint8_t(i % 100), 0, 1, i % 60, 3));
        records.push_back(record);
    }
    RecordList list;
    list.Assign(records);
    std::vector<std::string> warnings;
    const auto stream = EncodeStream(list, warnings);
    ASSERT_TRUE(warnings.empty());
    ASSERT_EQ(stream.size(), 100000u);

    Rig rig(stream);
    ASSERT_EQ(rig.Pass(), Result::Decoded);
    EXPECT_EQ(rig.decoder->streamCount, 65536u % 5);
    EXPECT_EQ(rig.Pass(), Result::Decoded);
    EXPECT_EQ(rig.Pass(), Result::Empty);
    EXPECT_EQ(rig.document.records, list);
}

TEST(DecoderPass, AnArrivalWhileOpenStartsAfresh)
{
    // Two bytes of a unit are held, and the timer is plugged in again.
    const auto stream = Units({kHeader0512, kLap1});
    Rig rig({stream.begin(), stream.begin() + 7});
    ASSERT_EQ(rig.Pass(), Result::Decoded);
    ASSERT_EQ(rig.decoder->streamCount, 2u);

    DeviceChange arrival;
    arrival.eventType = kDeviceArrival;
    arrival.name = HidIdName(kTimerVendorId, kTimerProductId);
    ASSERT_EQ(ActionFor(arrival, rig.link.OpenPath()), DeviceAction::Connect);
    ASSERT_TRUE(rig.link.Open());
    rig.decoder->ResetStream();

    rig.sim.AppendStream(Units({kSpeed}));
    EXPECT_EQ(rig.Pass(), Result::Decoded);
    EXPECT_EQ(rig.document.records.At(0).entries, LapEntries{EntryFromUnit(kSpeed.data())});
}

TEST(DecoderPass, ABusyPassOrAClosedLinkDoesNothing)
{
    Rig rig(Units({kHeader0512}));
    rig.decoder->busy = true;
    EXPECT_EQ(rig.Pass(), Result::Busy);
    EXPECT_TRUE(rig.decoder->busy);
    EXPECT_EQ(rig.sim.Requests(), 0u);

    rig.decoder->busy = false;
    rig.link.Close();
    EXPECT_EQ(rig.Pass(), Result::NotOpen);
    EXPECT_FALSE(rig.decoder->busy);
    EXPECT_EQ(rig.sim.Requests(), 0u);
    EXPECT_TRUE(rig.shown.log.empty());
}

}  // namespace
}  // namespace vt
