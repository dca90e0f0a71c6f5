// The decoder and the session's decoding of what a reader hands over, fed by
// hand, into a document that keeps every change the decoder asks of it.
#include <gtest/gtest.h>

#include <deque>
#include <limits>

#include "RecordingDocument.h"
#include "TestSupport.h"
#include "device/DeviceWatcher.h"
#include "device/DownloadSession.h"
#include "device/DownloadStream.h"
#include "device/HidLink.h"
#include "device/RecordListDocument.h"

namespace vt {
namespace {

using namespace vt::test;
using Progress = DownloadSession::Progress;
using State = DownloadSession::State;

// Whether a call told of bytes alone: neither the open nor an end.
::testing::AssertionResult Quiet(const Progress& p)
{
    if (p.opened)
        return ::testing::AssertionFailure() << "it told of the open";
    if (p.ended)
        return ::testing::AssertionFailure() << "it told of an end, outcome " << int(*p.ended);
    return ::testing::AssertionSuccess();
}

// The text of the box the window opens for what a call told; null for none.
const char* BoxText(const Progress& p) { return p.ended ? OutcomeWindowText(*p.ended) : nullptr; }

#ifdef _WIN32
const std::string kSep = "\\";
#else
const std::string kSep = "/";
#endif

constexpr Unit kHeader0512{0x00, 0x50, 0x03, 0x21, 0x00};  // MCH, 05/3/12
constexpr Unit kHeaderMsp{0x09, 0x10, 0x0C, 0x00, 0x21};   // MSP, 01/12/00
constexpr Unit kLap1{0x01, 0x10, 0x20, 0x30, 0x10};        // lap 1, 0:01'02.03
constexpr Unit kSpeed{0x06, 0x00, 0x21, 0x43, 0x21};

std::vector<std::uint8_t> Cat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using Call = DocumentCall;
using Calls = std::vector<DocumentCall>;

// What a reader hands over: the bytes of its requests, with the offsets
// where the timer answered empty, and whether the timer could be read no
// more after them.
ReaderBatch Batch(std::vector<std::uint8_t> bytes, std::vector<std::size_t> pauses = {}, bool ended = false,
                  std::string problem = {})
{
    ReaderBatch b;
    b.bytes = std::move(bytes);
    b.pauses = std::move(pauses);
    b.ended = ended;
    b.problem = std::move(problem);
    return b;
}

// A session fed by hand and opened, and a document: what the decoding works on.
struct Rig {
    Rig() { Reconnect(); }

    // As when the timer is plugged in again: a new connection, then its open.
    void Reconnect()
    {
        batches.clear();
        session.ConnectToSource([this](ReaderBatch& batch) {
            if (batches.empty())
                return false;
            batch = std::move(batches.front());
            batches.pop_front();
            return true;
        });
        ReaderBatch opened;
        opened.opened = true;
        opened.openPath = "sim:timer";
        batches.push_back(std::move(opened));
        EXPECT_EQ(session.LinkState(), State::Opening);
        EXPECT_TRUE(Process().opened);
        EXPECT_EQ(session.LinkState(), State::Open);
    }
    void Hand(ReaderBatch batch) { batches.push_back(std::move(batch)); }
    // Bytes that came while the timer kept sending.
    void Send(const std::vector<std::uint8_t>& bytes) { Hand(Batch(bytes)); }
    Progress Process(std::size_t maxUnits = std::numeric_limits<std::size_t>::max())
    {
        return session.Process(document, std::chrono::steady_clock::time_point::max(), maxUnits);
    }
    const LapEntries& Entries(std::size_t record = 0) const { return document.records.At(record).entries; }

    Settings settings = FolderSettings("D");  // the folder is read at every record
    DownloadSession session{settings};
    std::deque<ReaderBatch> batches;
    RecordingDocument document;
};

TEST(DownloadDecoder, AUnitCutAcrossDeliveriesIsCompletedFromTheHeldBytes)
{
    const auto stream = Units({kHeader0512, kLap1, kSpeed});
    const struct {
        std::vector<std::size_t> cuts;  // the sizes of the deliveries
    } cases[] = {
        {{12, 3}},                    // two units and two bytes held
        {{4, 1, 10}},                 // four bytes wait for the fifth
        {{4, 0, 11}},                 // an empty delivery in between
        {{1, 1, 1, 1, 1, 1, 1, 1, 7}},
        {{7, 8}},
        {{15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.cuts));
        DownloadDecoder decoder;
        RecordListDocument document;
        std::size_t at = 0;
        for (std::size_t size : c.cuts) {
            // An empty delivery's bytes may be null.
            const std::uint8_t* bytes = size > 0 ? stream.data() + at : nullptr;
            const DownloadDecoder::Result r = decoder.Decode(bytes, size, document, "D");
            EXPECT_EQ(r.ended, std::nullopt);
            EXPECT_EQ(r.used, size);
            EXPECT_EQ(r.units, (at + size) / kUnitSize - at / kUnitSize);
            at += size;
            EXPECT_EQ(decoder.Held(), at % kUnitSize);
            EXPECT_EQ(document.modified, at >= kUnitSize) << "nothing shows before a unit is whole";
        }
        EXPECT_EQ(document.records, List({Record(HeaderFromUnit(kHeader0512.data()),
                                                 {EntryFromUnit(kLap1.data()), EntryFromUnit(kSpeed.data())})}));
    }
}

TEST(DownloadDecoder, ALateCallerStillMovesOn)
{
    // A deadline long past: every call decodes some units and leaves the
    // rest, and the calls together decode what one call would.
    std::vector<std::uint8_t> stream = Units({kHeader0512});
    for (int i = 0; i < 1000; ++i)
        stream = Cat(std::move(stream), Units({kLap1}));
    RecordListDocument whole;
    ASSERT_EQ(DownloadDecoder().Decode(stream.data(), stream.size(), whole, "D").units, 1001u);

    DownloadDecoder decoder;
    RecordListDocument cut;
    const auto past = std::chrono::steady_clock::now() - std::chrono::hours(1);
    std::size_t at = 0, calls = 0;
    while (at < stream.size()) {
        ASSERT_LT(++calls, 1000u);
        const DownloadDecoder::Result r = decoder.Decode(stream.data() + at, stream.size() - at, cut, "D", past);
        ASSERT_EQ(r.ended, std::nullopt);
        ASSERT_GT(r.units, 0u);
        EXPECT_EQ(r.used, r.units * kUnitSize);
        at += r.used;
    }
    EXPECT_GT(calls, 1u) << "the deadline was never asked";
    EXPECT_EQ(cut.records, whole.records);
}

TEST(DownloadSession, AnEmptyAnswerDropsTheHeldBytes)
{
    // The pause at the end of the batch, or inside it with the next unit
    // behind it.
    for (std::size_t held = 0; held <= 4; ++held) {
        for (bool sameBatch : {false, true}) {
            SCOPED_TRACE(std::to_string(held) + (sameBatch ? " same batch" : ""));
            auto cut = Units({kHeader0512, kLap1});
            cut.resize(5 + held);
            Rig rig;
            rig.Hand(Batch(sameBatch ? Cat(cut, Units({kSpeed})) : cut, {cut.size()}));
            if (!sameBatch)
                rig.Send(Units({kSpeed}));

            const Progress p = rig.Process();
            EXPECT_TRUE(Quiet(p));
            EXPECT_TRUE(p.paused);
            EXPECT_TRUE(p.data);
            EXPECT_EQ(p.dropped, held);
            // The next byte started a new unit.
            EXPECT_EQ(rig.Entries(), LapEntries{EntryFromUnit(kSpeed.data())});
            EXPECT_EQ(rig.session.Decoder().Held(), 0u);
        }
    }
}

TEST(DownloadSession, AHeaderAppendsItsRecordAndMarksAnOpenedDocumentKeepingItsPath)
{
    Rig rig;
    rig.document.records = List({Record(Header(0x00), {}), Record(Header(0x09), {}), Record(Header(0x00), {})});
    rig.document.pathName = "/runs/opened.VTD";
    rig.Send(Units({kHeaderMsp}));

    EXPECT_TRUE(Quiet(rig.Process()));
    // No SetPathName: an opened document keeps its path.
    EXPECT_EQ(rig.document.calls, (Calls{Call::AppendRecord(Header(0x09, 0x10, 0x0C, 0x00, 0x21, 0x00)),
                                         Call::SetModified()}));
}

TEST(DownloadSession, TheFirstHeaderNamesAnUntitledDocument)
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
        Rig rig;
        rig.settings.SetDefaultPath(c.defaultPath);
        rig.Send(Units({kHeader0512, kLap1}));
        rig.Process();
        EXPECT_EQ(rig.document.calls,
                  (Calls{Call::AppendRecord(HeaderFromUnit(kHeader0512.data())), Call::SetPathName(c.expected),
                         Call::SetModified(), Call::AppendEntry(EntryFromUnit(kLap1.data())), Call::SetModified()}));

        // Later headers of the download leave the name alone, but every one
        // marks the document.
        const std::size_t before = rig.document.calls.size();
        rig.settings.SetDefaultPath("elsewhere");
        rig.Send(Units({kHeaderMsp}));
        rig.Process();
        EXPECT_EQ(Calls(rig.document.calls.begin() + std::ptrdiff_t(before), rig.document.calls.end()),
                  (Calls{Call::AppendRecord(HeaderFromUnit(kHeaderMsp.data())), Call::SetModified()}));
    }
}

// Saved in the middle of a download: the entries that follow must mark the
// document again, or closing it would drop them without asking.
TEST(DownloadSession, EntriesAfterASaveMarkTheDocument)
{
    Rig rig;
    rig.Send(Units({kHeader0512}));
    rig.Process();
    rig.document.modified = false;  // the user saved
    rig.Send(Units({kLap1}));
    rig.Process();
    EXPECT_TRUE(rig.document.modified);
}

TEST(DownloadSession, TimeEntriesConvertByteFourAndSpeedsKeepIt)
{
    Rig rig;
    std::vector<std::uint8_t> stream = Units({kHeader0512});
    for (std::uint8_t type = 1; type <= 8; ++type)
        stream = Cat(std::move(stream), Units({{type, 0x10, 0x20, 0x30, 0x21}}));
    rig.Send(stream);
    rig.Process();

    Calls expected{Call::AppendRecord(HeaderFromUnit(kHeader0512.data()))};
    for (std::uint8_t type = 1; type <= 8; ++type) {
        const std::uint8_t byte4 = type <= 5 ? 12 : 0x21;
        expected.push_back(Call::AppendEntry(Entry(type, 0x10, 0x20, 0x30, byte4, 0)));
    }
    EXPECT_EQ(Appends(rig.document.calls), expected);
}

TEST(DownloadSession, ADamagedUnitClosesTheLinkBeforeItsMessage)
{
    const TimingRecord before{HeaderFromUnit(kHeader0512.data()), {EntryFromUnit(kLap1.data())}};
    const struct {
        std::string name;
        std::vector<std::uint8_t> stream;
        std::size_t cut;  // where the first batch ends
        std::vector<TimingRecord> kept;
    } cases[] = {
        {"type 10", Units({kHeader0512, kLap1, {0x0A, 0, 0, 0, 0}, kSpeed, kHeaderMsp}), 15, {before}},
        {"type 15", Units({kHeader0512, kLap1, {0x0F, 0, 0, 0, 0}, kSpeed, kHeaderMsp}), 10, {before}},
        {"type 11, high bits set", Units({kHeader0512, kLap1, {0x3B, 0, 0, 0, 0}, kSpeed}), 17, {before}},
        {"damage completed from held bytes", Units({kHeader0512, kLap1, {0x0C, 1, 2, 3, 4}, kLap1}), 12, {before}},
        {"an entry before any header", Units({kLap1, kHeader0512}), 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.Send({c.stream.begin(), c.stream.begin() + std::ptrdiff_t(c.cut)});
        rig.Send({c.stream.begin() + std::ptrdiff_t(c.cut), c.stream.end()});

        const Progress p = rig.Process();
        EXPECT_EQ(p.ended, DownloadOutcome::Corrupted);
        ASSERT_NE(BoxText(p), nullptr);
        EXPECT_STREQ(BoxText(p), "Data corrupted");
        // Closed already when the caller gets to show the message.
        EXPECT_EQ(rig.session.LinkState(), State::Closed);
        EXPECT_TRUE(rig.session.OpenPath().empty());
        EXPECT_EQ(rig.document.records.Records(), c.kept);
        EXPECT_EQ(rig.document.modified, !c.kept.empty());

        // The bytes behind the damage are never decoded, not even once the
        // timer is plugged in again (as it may be while the message is open).
        const std::size_t before = rig.document.calls.size();
        EXPECT_TRUE(Quiet(rig.Process()));
        rig.Reconnect();
        EXPECT_EQ(rig.session.Decoder().Held(), 0u);
        rig.Send(Units({kHeaderMsp}));
        rig.Process();
        EXPECT_EQ(Appends(rig.document.calls, before), Calls{Call::AppendRecord(HeaderFromUnit(kHeaderMsp.data()))});
    }
}

TEST(DownloadSession, AFailedRequestKeepsTheWholeUnitsAlreadyReceived)
{
    const struct {
        std::string problem;
    } cases[] = {{""}, {"This system cannot read the timer."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        Rig rig;
        auto stream = Units({kHeader0512, kLap1, kSpeed});
        stream.resize(13);
        rig.Hand(Batch(stream, {}, true, c.problem));

        const Progress p = rig.Process();
        EXPECT_EQ(p.ended, DownloadOutcome::ReadFailed);
        EXPECT_EQ(BoxText(p), nullptr) << "no message box";
        EXPECT_EQ(rig.session.LinkState(), State::Closed);
        EXPECT_EQ(rig.session.Problem(), c.problem);
        ASSERT_EQ(rig.document.RecordCount(), 1u);
        EXPECT_EQ(rig.Entries(), LapEntries{EntryFromUnit(kLap1.data())});
        EXPECT_EQ(rig.session.Decoder().Held(), 3u) << "held until a connection drops it";

        rig.Reconnect();
        EXPECT_EQ(rig.session.Problem(), "") << "kept until the next connection";
    }
}

TEST(DownloadSession, AConnectionOpeningAgainDropsAPartialUnit)
{
    // Two bytes of a unit are held, and the timer is plugged in again.
    Rig rig;
    const auto stream = Units({kHeader0512, kLap1});
    rig.Send({stream.begin(), stream.begin() + 7});
    rig.Process();
    ASSERT_EQ(rig.session.Decoder().Held(), 2u);

    DeviceChange arrival;
    arrival.eventType = kDeviceArrival;
    arrival.name = HidIdName(kTimerVendorId, kTimerProductId);
    ASSERT_EQ(ActionFor(arrival, rig.session.OpenPath()), DeviceAction::Connect);
    rig.Reconnect();
    EXPECT_EQ(rig.session.Decoder().Held(), 0u);

    rig.Send(Units({kSpeed}));
    rig.Process();
    EXPECT_EQ(rig.Entries(), LapEntries{EntryFromUnit(kSpeed.data())});
}

TEST(DownloadSession, AFailedAppendIsBufferFull)
{
    const auto stream = Units({kHeader0512, kLap1, kSpeed, kHeaderMsp, kLap1});
    const struct {
        std::size_t failAt;
        bool badAlloc;
        Call failing;
        std::size_t records, entries;
    } cases[] = {
        {3, true, Call::AppendEntry(EntryFromUnit(kSpeed.data())), 1, 1},
        {4, true, Call::AppendRecord(HeaderFromUnit(kHeaderMsp.data())), 1, 2},
        // Any failure of the append counts.
        {3, false, Call::AppendEntry(EntryFromUnit(kSpeed.data())), 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failAt);
        Rig rig;
        rig.document.failingAppend = c.failAt;
        rig.document.failWithBadAlloc = c.badAlloc;
        rig.Send(stream);

        const Progress p = rig.Process();
        EXPECT_EQ(p.ended, DownloadOutcome::BufferFull);
        ASSERT_NE(BoxText(p), nullptr);
        EXPECT_STREQ(BoxText(p), "Buffer full");
        EXPECT_EQ(rig.session.LinkState(), State::Closed);
        ASSERT_EQ(rig.document.RecordCount(), c.records);
        EXPECT_EQ(rig.Entries().size(), c.entries);
        // The failed append was the decoder's last call: nothing after it
        // was appended, and the unit that failed neither named nor marked
        // the document.
        EXPECT_EQ(Appends(rig.document.calls).size(), c.failAt);
        EXPECT_EQ(rig.document.calls.back(), c.failing);
        EXPECT_TRUE(Quiet(rig.Process()));
    }
}

TEST(DownloadSession, SlicesOfAFewUnitsDecodeAsOneCallDoes)
{
    // Batches with pauses inside and between them, a unit cut by a pause and
    // one cut across batches.
    const auto a = Units({kHeader0512, kLap1, kSpeed});
    const auto b = Units({kLap1, kHeaderMsp, kLap1});
    auto handAll = [&](Rig& rig) {
        rig.Hand(Batch(Cat(a, {0x01, 0x10}), {15, 17}));
        rig.Hand(Batch(Cat(b, {0x06, 0x00}), {0, 15}));
        rig.Hand(Batch(Units({kSpeed}), {}));
        rig.Hand(Batch(Units({kLap1}), {5}));
    };
    Rig whole;
    handAll(whole);
    const Progress all = whole.Process();
    ASSERT_TRUE(Quiet(all));
    ASSERT_FALSE(all.more);
    ASSERT_EQ(all.dropped, 4u);

    for (std::size_t maxUnits : {std::size_t(1), std::size_t(2), std::size_t(7)}) {
        SCOPED_TRACE(maxUnits);
        Rig sliced;
        handAll(sliced);
        std::size_t dropped = 0, calls = 0;
        for (bool more = true; more;) {
            ASSERT_LT(++calls, 100u);
            const std::size_t before = sliced.document.calls.size();
            const Progress p = sliced.Process(maxUnits);
            ASSERT_TRUE(Quiet(p));
            more = p.more;
            dropped += p.dropped;
            EXPECT_LE(Appends(sliced.document.calls, before).size(), maxUnits);
        }
        EXPECT_GT(calls, 1u);
        EXPECT_EQ(sliced.document.calls, whole.document.calls);
        EXPECT_EQ(sliced.document.records, whole.document.records);
        EXPECT_EQ(dropped, all.dropped);
    }
}

TEST(DownloadSession, NothingIsDecodedOnceDisconnected)
{
    const Settings settings = FolderSettings("D");
    DownloadSession never(settings);
    RecordListDocument empty;
    const Progress none = never.Process(empty);
    EXPECT_TRUE(Quiet(none));
    EXPECT_FALSE(none.more);
    EXPECT_EQ(never.LinkState(), State::Closed);

    // Disconnected in the middle of a batch: its rest is never decoded.
    Rig rig;
    rig.Send(Units({kHeader0512, kLap1, kSpeed}));
    ASSERT_TRUE(rig.Process(1).more);
    rig.session.Disconnect();
    EXPECT_EQ(rig.session.LinkState(), State::Closed);
    const Progress p = rig.Process();
    EXPECT_TRUE(Quiet(p));
    EXPECT_FALSE(p.more);
    EXPECT_FALSE(p.data);
    EXPECT_EQ(rig.document.records, List({Record(HeaderFromUnit(kHeader0512.data()), {})}));
}

}  // namespace
}  // namespace vt
