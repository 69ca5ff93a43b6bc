// tq5520ctl's --trace against the simulated device: every byte of the run in
// the file, in order, on its port; a trace that cannot be written ends with
// one message and the run goes on.

#include "ProgramRun.h"
#include "TraceLines.h"
#include "protocol/Commands.h"
#include "sim/Simulator.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::size_t Count(const std::string &text, const std::string &part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class Trace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (Simulator &sim : sims) {
            sim.SetConnectWindow(false);
            sim.SetPaced(false);
            ASSERT_TRUE(sim.Start(int(41 + (&sim - sims)))) << sim.Error();
        }
    }

    Result Run(const std::vector<std::string> &arguments)
    {
        QProcess program;
        program.start(QStringLiteral(TQ5520CTL), Arguments(arguments));
        return Collect(program);
    }

    // The trace's lines; every one must parse.
    static std::vector<TracedLine> Traced(const std::string &text)
    {
        std::vector<std::string> unparsed;
        const std::vector<TracedLine> lines = ParseTrace(text, unparsed);
        for (const std::string &line : unparsed)
            ADD_FAILURE() << "does not parse: " << line;
        return lines;
    }

    // The device at the port got and sent exactly what the trace says, in
    // order.
    static void ExpectTheSameBytes(const std::vector<TracedLine> &lines, const Simulator &sim)
    {
        const std::string port = "COM" + std::to_string(sim.PortNumber());
        EXPECT_EQ(TracedBytes(lines, "TX", port), sim.Bytes(SimEvent::Kind::Line)) << port;
        EXPECT_EQ(TracedBytes(lines, "RX", port), sim.Bytes(SimEvent::Kind::Reply)) << port;
    }

    std::string File(const std::string &name) { return FileIn(folder, name); }

    QTemporaryDir folder;
    Simulator sims[2];
};

TEST_F(Trace, ReadHoldsEveryByteSentAndReceivedInOrder)
{
    const std::string trace = File("trace.txt");
    const Result r = Run({"read", "--port", "COM41", "--trace", trace});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<TracedLine> lines = Traced(Read(trace));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().Kind, "START");
    EXPECT_EQ(lines.front().Rest.rfind("\"tq5520ctl ", 0), 0u) << lines.front().Rest;
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].Port, "COM41");
    ExpectTheSameBytes(lines, sims[0]);
    EXPECT_EQ(TracedBytes(lines, "TX"), EnterSettingCommand + VersionCommand + ReadConfigCommand + LeaveSettingCommand);

    // Appended: a second run's lines follow the first's.
    ASSERT_EQ(Run({"read", "--port", "COM41", "--trace", trace}).Status, 0);
    const std::vector<TracedLine> both = Traced(Read(trace));
    EXPECT_EQ(both.size(), 2 * lines.size());
    EXPECT_EQ(both[lines.size()].Kind, "START");
}

// The offers of --wait: each one told, and what went out with it.
TEST_F(Trace, EveryOfferOfWaitIsTold)
{
    Simulator &sim = sims[0];
    sim.SetConnectWindow(true, 1ms);
    sim.PowerCycle();
    std::this_thread::sleep_for(100ms); // its window is over: as a device left on
    const std::string trace = File("trace.txt");
    QProcess program;
    program.start(QStringLiteral(TQ5520CTL), Arguments({"read", "--port", "COM41", "--wait", "60", "--trace", trace}));
    ASSERT_TRUE(sim.WaitForLog(
        [](const std::vector<SimEvent> &log) {
            return std::count_if(log.begin(), log.end(), [](const SimEvent &e) {
                       return e.kind == SimEvent::Kind::Line && e.text == EnterSettingCommand;
                   }) >= 2;
        },
        30s));
    sim.SetConnectWindow(true, 5s);
    sim.PowerCycle();
    const Result r = Collect(program);
    ASSERT_EQ(r.Status, 0) << r.Err;

    const std::vector<TracedLine> lines = Traced(Read(trace));
    std::vector<std::string> offers;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].Kind == "OFFER") {
            offers.push_back(lines[i].Rest);
            EXPECT_EQ(lines[i + 1].Kind, "TX");
            EXPECT_EQ(lines[i + 1].Bytes, EnterSettingCommand);
        }
    }
    const std::vector<Text> got = sim.Lines();
    ASSERT_GE(offers.size(), 2u);
    EXPECT_EQ(offers.size(), std::size_t(std::count(got.begin(), got.end(), EnterSettingCommand)));
    for (std::size_t i = 0; i < offers.size(); ++i)
        EXPECT_EQ(offers[i], std::to_string(i + 1));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const TracedLine &line) { return line.Kind == "BEGIN" && line.Rest == "EnterSetting"; }),
              1);
    ExpectTheSameBytes(lines, sim);
}

// The station offers setting mode on and on: each offer is in the trace, and
// so is all it did with the device it took.
TEST_F(Trace, TheStationTracesItsOffersAndTheDeviceItTook)
{
    Simulator &sim = sims[0];
    sim.SetConnectWindow(true, 1ms);
    sim.PowerCycle();
    std::this_thread::sleep_for(100ms); // its window is over: switched on only later
    const std::string from = FileIn(folder, "wanted.json",
                                    R"({"com1_baud": 115200, "com1_parity": "even", "com2_baud": 4800,
"com2_parity": "odd", "com3_baud": 1200, "com3_parity": "none", "com4_baud": 230400,
"com4_parity": "even", "timeout": 3000, "interval": 250})");
    const std::string log = File("bench.log");
    const std::string trace = File("trace.txt");
    QProcess station;
    station.start(QStringLiteral(TQ5520CTL),
                  Arguments({"station", "--from", from, "--log", log, "--port", "COM41", "--trace", trace}));
    // Two offers refused before the device is switched on: one that came in
    // just as it was would be taken.
    ASSERT_TRUE(sim.WaitForLog(
        [](const std::vector<SimEvent> &events) {
            return std::count_if(events.begin(), events.end(), [](const SimEvent &e) {
                       return e.kind == SimEvent::Kind::Line && e.text == EnterSettingCommand;
                   }) >= 2;
        },
        30s));
    sim.SetConnectWindow(true, 5s);
    sim.PowerCycle();
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (Read(log).find('\n') == std::string::npos && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    station.terminate();
    const Result r = Collect(station);
    EXPECT_EQ(r.Status, 0) << r.Err;

    const std::vector<TracedLine> lines = Traced(Read(trace));
    ExpectTheSameBytes(lines, sim);
    // Within each step that offers, the offers count up from 1.
    std::size_t offers = 0;
    std::size_t next = 1;
    for (const TracedLine &line : lines) {
        if (line.Kind == "BEGIN" && line.Rest == "EnterSetting")
            next = 1;
        if (line.Kind == "OFFER") {
            EXPECT_EQ(line.Rest, std::to_string(next++));
            ++offers;
        }
    }
    EXPECT_GE(offers, 2u);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const TracedLine &line) {
        return line.Kind == "END" && line.Rest == "WriteConfiguration Done";
    }));
}

// Several ports, one file: each line whole, with its port; each device's
// bytes in its own order.
TEST_F(Trace, SeveralPortsShareOneFileLineByLine)
{
    const std::string trace = File("trace.txt");
    const Result r = Run({"read", "--port", "COM41,COM42", "--trace", trace});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<TracedLine> lines = Traced(Read(trace));
    for (const Simulator &sim : sims)
        ExpectTheSameBytes(lines, sim);
    for (const TracedLine &line : lines)
        EXPECT_TRUE(line.Port == "COM41" || line.Port == "COM42" || line.Kind == "START") << line.Port;
}

// A port that cannot be had is in the trace too, with why.
TEST_F(Trace, APortThatCannotBeOpenedIsTraced)
{
    const std::string trace = File("trace.txt");
    const Result r = Run({"read", "--port", "COM41,COM49", "--trace", trace});
    EXPECT_EQ(r.Status, 3) << r.Err;
    const std::vector<TracedLine> lines = Traced(Read(trace));
    std::vector<std::string> com49;
    for (const TracedLine &line : lines) {
        if (line.Port == "COM49")
            com49.push_back(line.Kind + " " + line.Rest);
    }
    EXPECT_EQ(com49, std::vector<std::string>{"NOTOPEN \"there is no such port\""});
    ExpectTheSameBytes(lines, sims[0]);
}

// "-": the trace on the standard error, each line whole beside the
// program's own messages.
TEST_F(Trace, TheStandardErrorTakesTheTraceBesideTheMessages)
{
    const Result r = Run({"read", "--port", "COM41", "--wait", "5", "--trace", "-"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("timeout: 1000"), std::string::npos) << r.Out;
    std::string trace;
    std::size_t messages = 0;
    for (const std::string &line : Lines(r.Err)) {
        if (line.rfind("tq5520ctl: ", 0) == 0)
            ++messages;
        else
            trace += line + "\n";
    }
    EXPECT_EQ(messages, 1u) << r.Err; // waiting up to 5 s ...
    ExpectTheSameBytes(Traced(trace), sims[0]);
}

// A trace that cannot be written any more ends with one message; the device
// work goes on and succeeds.
TEST_F(Trace, ATraceThatCannotBeWrittenEndsWithOneMessage)
{
    const std::string fifo = File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct
    {
        std::string name;
        std::string path;
        std::string why;
    } cases[] = {
        {"disk full", "/dev/full", "No space left on device"},
        {"its reader went away", fifo, "Broken pipe"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sims[0].ClearLog();
        // The reader takes the first lines, then goes.
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        std::thread away([&] {
            GotLine(sims[0], [](const Text &line) { return line == EnterSettingCommand; });
            close(reader);
        });
        const Result r = Run({"read", "--port", "COM41", "--trace", c.path});
        away.join();
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_NE(r.Out.find("timeout: 1000"), std::string::npos) << r.Out;
        EXPECT_EQ(Count(r.Err, "tq5520ctl:"), 1u) << r.Err;
        EXPECT_NE(r.Err.find("tq5520ctl: the trace stops, it cannot be written: " + c.path + ": " + c.why +
                             "; the work goes on\n"),
                  std::string::npos)
            << r.Err;
        EXPECT_EQ(sims[0].Lines().back(), LeaveSettingCommand);
    }
}

// A trace that cannot be had is refused before anything is sent.
TEST_F(Trace, ATraceThatCannotBeOpenedIsRefusedBeforeAnythingIsSent)
{
    const std::string fifo = File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct
    {
        std::string path;
        std::string why;
    } cases[] = {
        {File("missing/trace.txt"), "No such file or directory"},
        {fifo, "is a FIFO nobody reads"},
    };
    for (const auto &c : cases) {
        const Result r = Run({"read", "--port", "COM41", "--trace", c.path});
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Err, "tq5520ctl: " + c.path + ": cannot be written: " + c.why + "\n");
        EXPECT_TRUE(sims[0].Lines().empty());
    }
}

} // namespace
