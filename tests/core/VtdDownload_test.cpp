// A whole download: from records to the stream a timer sends, through the
// simulated timer, the reader and the decoder, back to a record file; how
// RunDownload ends; and vtd download as a process that is sent signals or
// waits on a slow timer.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "TestSupport.h"
#include "VtdRun.h"
#include "data/RecordFile.h"
#include "device/Download.h"
#include "device/DownloadStream.h"
#include "device/HidLink.h"
#include "device/SimulatedTimer.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace vt {
namespace {

using namespace vt::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

RecordList AllKinds()
{
    return List({
        Record(Header(0x00, 0x51, 0x03, 0x42, 0x07),
               {Time(EntryKind::LapTime, 1, 0, 1, 2, 3), Time(EntryKind::SplitTime, 1, 0, 1, 2, 3),
                Speed(EntryKind::LapSpeed, 1234567), Time(EntryKind::LapTime, 165, 9, 59, 59, 99),
                Time(EntryKind::AverageTime, 0, 0, 0, 0, 0), Time(EntryKind::FastestTime, 2, 1, 0, 0, 1),
                Time(EntryKind::StopTime, 99, 0, 5, 6, 7), Speed(EntryKind::AverageSpeed, 0, 0xFF),
                Speed(EntryKind::FastestSpeed, 9999999, 0x21)}),
        Record(Header(0x09, 0x10, 0x0C, 0x00, 0xFF), {}),
        Record(Header(0x00, 0x20, 0x01, 0x52), {Time(EntryKind::LapTime, 0, 0, 0, 0, 1)}),
    });
}

// A session on a simulated timer and the document it fills.
struct Rig {
    Rig()
    {
        DeviceReader::Options options;
        options.diagnosticSink = [](const char*) {};
        session.SetReaderOptions(options);
        session.SetBackend(sim);
    }
    DownloadResult Run(const DownloadRules& rules, const std::function<void(const DownloadProgress&)>& progress = {})
    {
        const DownloadResult result = RunDownload(session, document, rules, progress);
        EXPECT_EQ(session.LinkState(), DownloadSession::State::Closed) << "closed afterwards";
        return result;
    }

    std::shared_ptr<SimulatedTimer> sim = std::make_shared<SimulatedTimer>();
    const Settings settings;
    DownloadSession session{settings};
    RecordListDocument document;
};

TEST(VtdDownload, RecordsComeBackByteForByte)
{
    TempDir dir;
    std::string message;
    ASSERT_TRUE(SaveRecordFile(dir / "kinds.VTD", AllKinds(), message)) << message;
    for (const std::string& in : {dir / "kinds.VTD", (kSamples / "Track-2024-03-15.VTD").string(),
                                 (kSamples / "Road-2024-03-22.VTD").string()}) {
        SCOPED_TRACE(in);
        const std::string bin = dir / "timer.bin", out = dir / "out.VTD";
        std::filesystem::remove(out);
        const VtdRun stream = Vtd(dir, "stream " + Q(in) + " " + Q(bin));
        ASSERT_EQ(stream.status, 0) << stream.err;
        ASSERT_EQ(stream.err, "") << "every item can be sent";

        // In the process: the simulated timer, the reader and the decoder.
        Rig rig;
        rig.sim->SetStream(ReadBytes(bin));
        DownloadRules rules;
        rules.finished = [sim = rig.sim] { return sim->Remaining() == 0; };
        EXPECT_EQ(rig.Run(rules).outcome, DownloadOutcome::Finished);
        RecordListDocument& document = rig.document;
        RecordList original;
        ASSERT_TRUE(LoadRecordFile(in, original, message)) << message;
        EXPECT_EQ(document.records, original);

        // And through the tool.
        const VtdRun download = Vtd(dir, "download " + Q(out) + " --device " + Q("sim:" + bin));
        ASSERT_EQ(download.status, 0) << download.err;
        EXPECT_EQ(ReadBytes(out), ReadBytes(in));
        EXPECT_NE(download.err.find(std::to_string(original.Count()) + " records"), std::string::npos)
            << download.err;
    }
}

TEST(VtdDownload, FailuresSaveWhatArrivedAndExitWithOne)
{
    TempDir dir;
    const Unit header{0x00, 0x51, 0x03, 0x42, 0}, lap{0x01, 0x10, 0x20, 0x30, 0x10};
    const struct {
        std::string name;
        std::vector<std::uint8_t> stream;
        int status;
        RecordList saved;
        std::string inError;
    } cases[] = {
        {"nothing to send", {}, 0, RecordList{}, "0 records"},
        {"damaged", Units({header, lap, {0x0B, 0, 0, 0, 0}, lap}), 1,
         List({Record(HeaderFromUnit(header.data()), {EntryFromUnit(lap.data())})}), "data corrupted"},
        {"no header", Units({lap, header}), 1, RecordList{}, "data corrupted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bin = dir / "timer.bin", out = dir / "out.VTD";
        std::filesystem::remove(out);
        WriteBytes(bin, c.stream);
        const VtdRun run = Vtd(dir, "download " + Q(out) + " --device " + Q("sim:" + bin));
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.inError), std::string::npos) << run.err;
        EXPECT_EQ(ReadBytes(out), RecordFileBytes(c.saved));
    }
}

TEST(VtdDownload, ErrorsBeforeAnythingArrivesLeaveNoFile)
{
    TempDir dir;
    const std::string out = dir / "out.VTD";
    const struct {
        std::string args;
        int status;
        std::string inError;
    } cases[] = {
        {"download", 2, "usage"},
        {"download " + Q(out) + " " + Q(out), 2, "usage"},
        {"download " + Q(out) + " --device", 2, "usage"},
        {"download " + Q(out) + " --bogus", 2, "usage"},
        {"download " + Q(out) + " --device usb:1", 2, "usb:1"},
        {"download " + Q(out) + " --folder", 2, "usage"},
        {"download " + Q(out) + " --folder " + Q(dir / "a") + " --folder", 2, "usage"},
        {"download " + Q(out) + " --folder --new-only", 2, "usage"},
        {"download " + Q(out) + " --folder \"\"", 2, "usage"},
        {"download " + Q(out) + " --new-only --new-only", 2, "usage"},
        {"download --new-only", 2, "usage"},
        {"download " + Q(out) + " --device " + Q("sim:" + (dir / "missing.bin")), 1, "missing.bin"},
    };
    for (const auto& c : cases) {
        const VtdRun run = Vtd(dir, c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
        EXPECT_NE(run.err.find(c.inError), std::string::npos) << c.args << "\n" << run.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.args;
    }
}

// A download may not be repeatable: what arrives must be kept even when the
// output cannot take it.
TEST(VtdDownload, AnOutputThatCannotBeWrittenLosesNothing)
{
    TempDir dir;
    const std::string bin = (kSamples / "timer.bin").string();

    // A folder that does not exist, or a folder as the output, is found out
    // before the timer is read.
    std::filesystem::create_directory(dir / "a-folder");
    for (const std::string& out : {dir / "no-folder/out.VTD", dir / "a-folder"}) {
        const VtdRun early = Vtd(dir, "download " + Q(out) + " --device " + Q("sim:" + bin));
        EXPECT_EQ(early.status, 1);
        EXPECT_NE(early.err.find(out), std::string::npos) << early.err;
        EXPECT_EQ(early.err.find("so far"), std::string::npos) << "nothing may be read first: " << early.err;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a-folder"));

#ifdef __linux__
    // A target that only fails at the end (a full disk): the runs received
    // go to a copy in the temporary folder, which is named.
    const std::string blocked = "/dev/full";
    std::filesystem::create_directory(dir / "tmp");
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    const VtdRun late = Vtd(dir, "download " + Q(blocked) + " --device " + Q("sim:" + bin));
    if (oldTmp)
        setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(late.status, 1) << late.err;
    EXPECT_TRUE(std::filesystem::is_character_file(blocked));
    std::vector<std::filesystem::path> copies;
    for (const auto& f : std::filesystem::directory_iterator(dir.Path() / "tmp"))
        copies.push_back(f.path());
    ASSERT_EQ(copies.size(), 1u) << late.err;
    EXPECT_NE(late.err.find(copies[0].filename().string()), std::string::npos) << late.err;

    RecordList received;
    std::string message;
    ASSERT_TRUE(LoadRecordFile(copies[0].string(), received, message)) << message;
    EXPECT_EQ(received, AllSampleRuns());

    // Standard output full: one sentence, one full stop.
    const VtdRun full = Vtd(dir, "download - --device " + Q("sim:" + bin) + " > /dev/full");
    EXPECT_EQ(full.status, 1) << full.err;
    EXPECT_NE(full.err.find("vtd: cannot write to standard output: No space left on device. The records received"),
              std::string::npos)
        << full.err;
    EXPECT_EQ(full.err.find(".."), std::string::npos) << full.err;
#endif
}

#ifdef __linux__
TEST(VtdDownload, NoTimerIsAClearFailure)
{
    // This machine's real HID devices: the test only holds where none is a timer.
    if (std::filesystem::exists("/dev/hidraw0"))
        GTEST_SKIP() << "HID devices present";
    TempDir dir;
    const VtdRun run = Vtd(dir, "download " + Q(dir / "out.VTD"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("vtd: no timer found"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("udev rule 70-vt4410.rules"), std::string::npos) << "what gives access: " << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.VTD"));
}
#endif

// A timer with 5 records: a header and three laps each.
std::vector<std::uint8_t> FiveRecords()
{
    std::vector<std::uint8_t> stream;
    for (std::uint8_t r = 0; r < 5; ++r) {
        const auto units = Units({{0x00, 0x51, 0x03, 0x42, r},
                                  {0x01, 0x10, 0x20, 0x30, 0x10},
                                  {0x01, 0x10, 0x20, 0x30, 0x20},
                                  {0x01, 0x10, 0x20, 0x30, 0x30}});
        stream.insert(stream.end(), units.begin(), units.end());
    }
    return stream;
}

// A clock that only the test moves on. The reader's thread reads it.
std::atomic<std::int64_t> g_nowMs{0};
std::chrono::steady_clock::time_point FakeNow()
{
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(g_nowMs.load()));
}

TEST(RunDownload, APulledOutTimerKeepsTheRecordsReceived)
{
    // The timer holds back each next record until the test moves its clock
    // on, so it is pulled out with exactly two records sent.
    Rig rig;
    rig.sim->SetStream(FiveRecords());
    rig.sim->SetClock(&FakeNow);
    rig.sim->SetPace(1ms);
    DownloadProgress last;
    const DownloadResult result = rig.Run(DownloadRules{}, [&](const DownloadProgress& p) {
        last = p;
        if (p.records == 1 && p.entries == 3)
            g_nowMs += 1;
        else if (p.records == 2 && p.entries == 6)
            rig.sim->Unplug();
    });
    EXPECT_EQ(result.outcome, DownloadOutcome::ReadFailed);
    EXPECT_EQ(result.problem, "");
    EXPECT_EQ(rig.document.RecordCount(), 2u);
    EXPECT_EQ(last.records, 2u);
    EXPECT_EQ(last.entries, 6u);
}

TEST(RunDownload, ATimerTheSystemRefusesEndsItWithTheReason)
{
    Rig rig;
    rig.sim->SetStream(FiveRecords());
    rig.sim->RefuseOpen(EACCES);
    const DownloadResult result = rig.Run(DownloadRules{});
    EXPECT_EQ(result.outcome, DownloadOutcome::NotFound);
    EXPECT_EQ(result.problem, DescribeOpenRefusal(EACCES));
    EXPECT_EQ(rig.document.RecordCount(), 0u);
}

TEST(RunDownload, ATimerDoneSendingEndsItOnlyOnceItsLastBytesAreDecoded)
{
    // The timer sends its last record while the download looks at a pause:
    // the reader is still inside the read that takes it when the timer
    // already says it has sent everything.
    Rig rig;
    rig.sim->SetStream(FiveRecords());
    rig.sim->SetClock(&FakeNow);
    rig.sim->SetPace(1ms);
    DownloadRules rules;
    rules.finished = [sim = rig.sim] { return sim->Remaining() == 0; };
    const auto giveUp = std::chrono::steady_clock::now() + 30s;  // no silence ends it
    rules.stop = [giveUp] { return std::chrono::steady_clock::now() > giveUp; };
    std::size_t sent = 1;
    const DownloadResult result = rig.Run(rules, [&](const DownloadProgress& p) {
        if (p.records != sent || p.entries != 3 * sent)
            return;
        ++sent;
        if (sent == 5)
            rig.sim->SetLatency(300ms);  // the read that takes the last record lasts
        g_nowMs += 1;                    // the next record
        if (sent == 5) {
            EXPECT_TRUE(WaitFor([&] { return rig.sim->Remaining() == 0; }));
        }
    });
    EXPECT_EQ(result.outcome, DownloadOutcome::Finished);
    EXPECT_EQ(rig.document.RecordCount(), 5u);
}

TEST(RunDownload, PausesShorterThanTheIdleWaitDoNotEndIt)
{
    // A real timer: no one says when it is done, only its silence.
    Rig rig;
    rig.sim->SetStream(FiveRecords());
    rig.sim->SetPace(20ms);
    DownloadRules rules;
    rules.idleWait = 400ms;  // twenty times the pause
    EXPECT_EQ(rig.Run(rules).outcome, DownloadOutcome::Finished);
    EXPECT_EQ(rig.document.RecordCount(), 5u);
}

TEST(RunDownload, ASilentTimerEndsAfterTheFirstByteWait)
{
    Rig rig;
    DownloadRules rules;
    rules.firstByteWait = 30ms;
    rules.idleWait = 0ms;  // must not apply before the first byte
    EXPECT_EQ(rig.Run(rules).outcome, DownloadOutcome::Finished);
    EXPECT_GT(rig.sim->Requests(), 1u);
    EXPECT_EQ(rig.document.RecordCount(), 0u);
}

TEST(RunDownload, ATimerThatStopsAnsweringEndsItWithTheReason)
{
    // Requests that take longer than the silence that would end the
    // download: the timer is not done, it does not answer.
    Rig rig;
    rig.sim->SetStream(FiveRecords());
    rig.sim->SetLatency(3s);
    DownloadRules rules;
    rules.firstByteWait = 100ms;  // no silence: the request is still out
    rules.unansweredWait = 1000ms;
    const DownloadResult result = rig.Run(rules);
    EXPECT_EQ(result.outcome, DownloadOutcome::ReadFailed);
    EXPECT_EQ(result.problem, "The timer did not answer for 1 second.");
}

TEST(RunDownload, NoTimerIsNotFound)
{
    // The session's ways of finding none are its own tests'; here, that the
    // download says so rather than finishing empty.
    Rig rig;
    rig.sim->SetStream(FiveRecords());
    rig.sim->Unplug();
    DownloadRules rules;
    rules.finished = [] { return true; };  // a timer opened all the same would end it as Finished
    EXPECT_EQ(rig.Run(rules).outcome, DownloadOutcome::NotFound);
    EXPECT_EQ(rig.document.RecordCount(), 0u);
    EXPECT_EQ(rig.sim->Requests(), 0u);
}

TEST(RunDownload, TheStopRuleInterruptsAndCountsTheUnitCutShort)
{
    // Two bytes of a unit arrived when the stop came.
    Rig rig;
    const auto stream = FiveRecords();
    rig.sim->SetStream({stream.begin(), stream.begin() + 7});
    bool stop = false;
    DownloadRules rules;
    rules.stop = [&] { return stop; };
    const DownloadResult result = rig.Run(rules, [&](const DownloadProgress& p) {
        if (p.records == 1)
            stop = true;
    });
    EXPECT_EQ(result.outcome, DownloadOutcome::Interrupted);
    EXPECT_EQ(result.droppedBytes, 2u);
    EXPECT_EQ(rig.document.RecordCount(), 1u);
}

#ifndef _WIN32

// One run, as a file that was saved before the download.
RecordList Runs()
{
    return List({Record(Header(0x00, 0x51, 0x03, 0x42), {Time(EntryKind::LapTime, 1, 0, 1, 2, 3)})});
}

// vtd download on the simulated timer, started as a process so that it can
// be sent signals; VT4410_SIM_PACE_MS slows the timer down.
struct Download {
    Download(const TempDir& dir, const std::string& out, const std::string& stream, const char* pace)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string(*e).rfind("VT4410_SIM_PACE_MS=", 0) != 0)
                env.emplace_back(*e);
        env.push_back(std::string("VT4410_SIM_PACE_MS=") + pace);
        std::vector<char*> envp;
        for (std::string& s : env)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string device = "sim:" + stream;
        std::vector<std::string> args{VTD_PATH, "download", out, "--device", device};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string err = dir / "stderr.txt";
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_EQ(posix_spawn(&pid, VTD_PATH, &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        errPath = err;
    }
    // The exit status, or 128 + the signal that ended it.
    int Wait()
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string Err() const { return ReadText(errPath); }

    pid_t pid = -1;
    std::string errPath;
};

TEST(VtdDownloadSignals, AnInterruptSavesWhatArrivedAndLeavesNoTemporaryFile)
{
    // Five runs, one every 300 ms: the signal comes after the first ones.
    const std::string stream = (kSamples / "timer.bin").string();
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}}) {
        TempDir dir;
        fs::create_directory(dir.Path() / "out");
        const std::string out = dir / "out/runs.VTD";
        Download download(dir, out, stream, "300");
        ASSERT_TRUE(WaitFor([&] { return download.Err().find("so far") != std::string::npos; }));
        ::kill(download.pid, signal);
        EXPECT_EQ(download.Wait(), status) << download.Err();
        RecordList saved;
        std::string message;
        ASSERT_TRUE(LoadRecordFile(out, saved, message)) << message;
        EXPECT_GE(saved.Count(), 1u);
        EXPECT_LT(saved.Count(), 5u) << "the signal came before the end";
        EXPECT_NE(download.Err().find("interrupted"), std::string::npos) << download.Err();
        EXPECT_EQ(Names(dir.Path() / "out"), std::vector<std::string>{"runs.VTD"}) << "signal " << signal;
    }

    // Killed outright, it cannot save; it leaves no temporary file either,
    // and an older file stays as it was.
    TempDir dir;
    fs::create_directory(dir.Path() / "out");
    const std::string out = dir / "out/runs.VTD";
    std::string message;
    ASSERT_TRUE(SaveRecordFile(out, Runs(), message)) << message;
    Download download(dir, out, stream, "300");
    ASSERT_TRUE(WaitFor([&] { return download.Err().find("so far") != std::string::npos; }));
    ::kill(download.pid, SIGKILL);
    EXPECT_EQ(download.Wait(), 128 + SIGKILL);
    EXPECT_EQ(Names(dir.Path() / "out"), std::vector<std::string>{"runs.VTD"});
    EXPECT_EQ(ReadBytes(out), RecordFileBytes(Runs()));
}

TEST(VtdDownloadSimulated, ASlowTimerIsHeardToItsEndAndAPartialUnitIsReported)
{
    // Slower than the real timer's two seconds of silence: the simulated
    // timer says itself when it is done. The stream ends three bytes into a
    // sixth unit.
    TempDir dir;
    std::vector<std::uint8_t> stream = Units({{0x00, 0x51, 0x03, 0x42, 0}, {0x01, 0x10, 0x20, 0x30, 0x10}});
    const auto second = Units({{0x09, 0x61, 0x03, 0x42, 0}, {0x01, 0x10, 0x20, 0x30, 0x10}, {0x05, 0x10, 0x20, 0x30, 0x00}});
    stream.insert(stream.end(), second.begin(), second.end());
    stream.insert(stream.end(), {0x01, 0x10, 0x20});
    WriteBytes(dir.Path() / "stream.bin", stream);
    Download download(dir, dir / "runs.VTD", dir / "stream.bin", "2500");
    EXPECT_EQ(download.Wait(), 0) << download.Err();
    RecordList saved;
    std::string message;
    ASSERT_TRUE(LoadRecordFile(dir / "runs.VTD", saved, message)) << message;
    EXPECT_EQ(saved.Count(), 2u) << download.Err();
    EXPECT_NE(download.Err().find("its last 3 bytes were dropped"), std::string::npos) << download.Err();

    // A pace that is not one is refused before anything is read.
    Download refused(dir, dir / "other.VTD", dir / "stream.bin", "99999999999999999999999");
    EXPECT_EQ(refused.Wait(), 1);
    EXPECT_NE(refused.Err().find("VT4410_SIM_PACE_MS"), std::string::npos) << refused.Err();
    EXPECT_FALSE(fs::exists(dir.Path() / "other.VTD"));
}

#endif

}  // namespace
}  // namespace vt
