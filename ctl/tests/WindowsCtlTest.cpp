// tq5520ctl.exe under Wine, as a script on Windows runs it, against the
// simulated device: its pseudo-terminal is mapped to COM40 for Wine.

#include "ProgramRun.h"
#include "TraceLines.h"
#include "protocol/Commands.h"
#include "sim/Simulator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A device that answers at once, always ready to connect, at COM40.
class WindowsCtl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim.SetConnectWindow(false);
        sim.SetPaced(false);
        ASSERT_TRUE(sim.Start(40)) << sim.Error();
        QProcess map;
        map.start(QStringLiteral(WINE_RUN), {"--com", QString::fromStdString("40=" + sim.SlavePath()), "--in",
                                             QStringLiteral(WINDOWS_BUILD)});
        ASSERT_EQ(Collect(map).Status, 0);
    }

    void Start(QProcess &program, const std::vector<std::string> &arguments)
    {
        program.start(QStringLiteral(WINE_RUN), QStringList{QStringLiteral(TQ5520CTL_EXE)} + Arguments(arguments));
    }

    Result Run(const std::vector<std::string> &arguments)
    {
        QProcess program;
        Start(program, arguments);
        return Collect(program);
    }

    std::string File(const std::string &name, const std::string &content = {})
    {
        return FileIn(folder, name, content);
    }

    bool EndedInWorkingMode() const { return !sim.Lines().empty() && sim.Lines().back() == LeaveSettingCommand; }

    QTemporaryDir folder;
    Simulator sim;
};

const std::string OtherRecord = "115200,even,4800,odd,1200,none,230400,even,3000,250";

} // namespace

TEST_F(WindowsCtl, ReadPrintsTheConfigurationAsTextAndAsJson)
{
    const Result text = Run({"read", "--port", "COM40"});
    EXPECT_EQ(text.Status, 0) << text.Err;
    EXPECT_EQ(text.Out, "version: TQ-5520 V1.00 (simulator)\n"
                        "com1: 9600,none\ncom2: 9600,none\ncom3: 9600,none\ncom4: 9600,none\n"
                        "timeout: 1000\ninterval: 500\n");
    EXPECT_EQ(sim.Lines(), (std::vector<Text>{EnterSettingCommand, VersionCommand, ReadConfigCommand, LeaveSettingCommand}));

    sim.SetConfig(OtherRecord);
    const Result json = Run({"read", "--port", "COM40", "--json"});
    ASSERT_EQ(json.Status, 0) << json.Err;
    const QJsonObject read = QJsonDocument::fromJson(QByteArray::fromStdString(json.Out)).object();
    EXPECT_EQ(read.value("com1_baud").toInt(), 115200);
    EXPECT_EQ(read.value("com2_parity").toString(), "odd");
    EXPECT_EQ(read.value("interval").toInt(), 250);
    EXPECT_EQ(read.value("version").toString(), "TQ-5520 V1.00 (simulator)");
    EXPECT_TRUE(EndedInWorkingMode());
}

// --trace, to a file and to the standard error: every byte of the run, in
// order, on its port.
TEST_F(WindowsCtl, TheTraceHoldsEveryByteOfARead)
{
    const auto logged = [this](SimEvent::Kind kind) {
        std::string bytes;
        for (const SimEvent &event : sim.Log())
            bytes += event.kind == kind ? event.text : Text();
        return bytes;
    };
    const std::string trace = File("trace.txt");
    const Result file = Run({"read", "--port", "COM40", "--trace", trace});
    ASSERT_EQ(file.Status, 0) << file.Err;
    std::vector<std::string> unparsed;
    std::vector<TracedLine> lines = ParseTrace(Read(trace), unparsed);
    EXPECT_TRUE(unparsed.empty()) << unparsed.front();
    EXPECT_EQ(TracedBytes(lines, "TX", "COM40"), logged(SimEvent::Kind::Line));
    EXPECT_EQ(TracedBytes(lines, "RX", "COM40"), logged(SimEvent::Kind::Reply));

    sim.ClearLog();
    const Result standardError = Run({"read", "--port", "COM40", "--trace", "-"});
    ASSERT_EQ(standardError.Status, 0) << standardError.Err;
    lines = ParseTrace(standardError.Err, unparsed);
    EXPECT_EQ(TracedBytes(lines, "TX", "COM40"), logged(SimEvent::Kind::Line));
    EXPECT_EQ(TracedBytes(lines, "RX", "COM40"), logged(SimEvent::Kind::Reply));
}

// A file written by read --out sets another device, and the read-back agrees.
TEST_F(WindowsCtl, SetFromAFileThatReadWroteWithReadBack)
{
    sim.SetConfig(OtherRecord);
    const std::string saved = File("one.json");
    const Result read = Run({"read", "--port", "COM40", "--out", saved});
    ASSERT_EQ(read.Status, 0) << read.Err;
    EXPECT_NE(Read(saved).find("\"com1_baud\": 115200"), std::string::npos) << Read(saved);

    sim.SetConfig(DefaultConfig);
    sim.ClearLog();
    const Result set = Run({"set", "--port", "COM40", "--from", saved});
    EXPECT_EQ(set.Status, 0) << set.Err;
    EXPECT_EQ(sim.Config(), OtherRecord);
    const std::vector<Text> lines = sim.Lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], "+++@@@AAA=" + OtherRecord + "\r\n");
    EXPECT_EQ(lines[4], ReadConfigCommand);
    EXPECT_TRUE(EndedInWorkingMode());

    sim.SetMisbehaviour(Misbehaviour::IgnoreWrite);
    const Result differs = Run({"set", "--port", "COM40", "--com4", "odd"});
    EXPECT_EQ(differs.Status, 4);
    EXPECT_NE(differs.Err.find("com4_parity"), std::string::npos) << differs.Err;
}

// Bad input never reaches the device: status 2.
TEST_F(WindowsCtl, ABadFileSendsNothing)
{
    const struct
    {
        std::vector<std::string> arguments;
        std::string said;
    } cases[] = {
        {{"set", "--port", "COM40", "--from", File("bad.json", "{\n\"com2_parity\": \"evn\"\n}")}, "line 2"},
        {{"set", "--port", "COM40", "--from", File("missing.json")}, "missing.json"},
        {{"read", "--port", "COM40", "--out", "/nonexistent/folder/x.json"}, "cannot be written"},
        {{"set", "--port", "COM40", "--timeout", "20000"}, "--timeout"},
    };
    for (const auto &c : cases) {
        const Result r = Run(c.arguments);
        EXPECT_EQ(r.Status, 2) << c.said;
        EXPECT_NE(r.Err.find(c.said), std::string::npos) << r.Err;
    }
    EXPECT_TRUE(sim.Log().empty());
}

// A silent device is status 1, a port that is not there status 3.
TEST_F(WindowsCtl, ASilentDeviceAndAMissingPort)
{
    sim.SetMisbehaviour(Misbehaviour::Silent);
    const Result silent = Run({"read", "--port", "COM40"});
    EXPECT_EQ(silent.Status, 1) << silent.Err;
    EXPECT_NE(silent.Err.find("did not answer"), std::string::npos) << silent.Err;
    const Result missing = Run({"read", "--port", "COM99"});
    EXPECT_EQ(missing.Status, 3);
    EXPECT_EQ(missing.Err, "tq5520ctl: COM99 cannot be opened: there is no such port (tq5520ctl ports lists them)\n");
}

// The line goes while the tool waits for an answer (an adapter pulled out;
// here the simulator's pseudo-terminal closes, and Wine's reads fail): the
// reader ends, and the run ends with 3 and says why.
TEST_F(WindowsCtl, APortLostWhileWaitingForTheAnswerIsStatusThree)
{
    sim.SetMisbehaviour(Misbehaviour::Silent);
    QProcess program;
    Start(program, {"read", "--port", "COM40"});
    ASSERT_TRUE(sim.WaitForEvents(SimEvent::Kind::Line, 1, 60s));
    sim.Stop();
    const Result r = Collect(program);
    EXPECT_EQ(r.Status, 3) << r.Err;
    EXPECT_NE(r.Err.find("tq5520ctl: COM40 was lost: the line was hung up"), std::string::npos) << r.Err;
}

// The technician starts the command, then switches the device on.
TEST_F(WindowsCtl, WaitCatchesTheDeviceWhenItIsSwitchedOn)
{
    sim.SetConnectWindow(true, 3s);
    sim.PowerCycle();
    std::this_thread::sleep_for(3500ms); // its window is over: as a device left on
    sim.ClearLog();
    QProcess program;
    Start(program, {"read", "--port", "COM40", "--wait", "60"});
    ASSERT_TRUE(sim.WaitForLog(
        [](const std::vector<SimEvent> &log) {
            return std::count_if(log.begin(), log.end(), [](const SimEvent &e) {
                       return e.kind == SimEvent::Kind::Line && e.text == EnterSettingCommand;
                   }) >= 2;
        },
        60s));
    sim.PowerCycle();
    const Result r = Collect(program);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("timeout: 1000"), std::string::npos) << r.Out;
    EXPECT_TRUE(EndedInWorkingMode());
}

// Ctrl-C while the device is in setting mode (Wine hands the program's
// SIGINT to the console's handler): the device is still sent back to
// working mode, and the run ends with 130.
TEST_F(WindowsCtl, CtrlCStillSendsTheDeviceBackToWorkingMode)
{
    // The configuration write goes unanswered: two seconds to interrupt in.
    sim.SetMisbehaviour(Misbehaviour::Silent, "+++@@@AAA=9600,none,9600,none,9600,none,9600,none,42,500\r\n");
    QProcess program;
    Start(program, {"set", "--port", "COM40", "--timeout", "42"});
    ASSERT_TRUE(sim.WaitForLog(
        [](const std::vector<SimEvent> &log) {
            return std::any_of(log.begin(), log.end(), [](const SimEvent &e) {
                return e.kind == SimEvent::Kind::Line && e.text.find(",42,") != Text::npos;
            });
        },
        60s));
    kill(pid_t(program.processId()), SIGINT);
    const Result r = Collect(program);
    EXPECT_EQ(r.Status, 128 + SIGINT) << r.Err;
    EXPECT_TRUE(EndedInWorkingMode());
}

// Two programs on one port: the second fails at once, while the first
// holds the port also in the pauses between its exchanges (Wine would let a
// COM port be opened twice).
TEST_F(WindowsCtl, ASecondProgramOnAPortInUseFailsAtOnce)
{
    // After its setting-mode answer the device is silent: the first one waits
    // two seconds for the version and two for the working-mode answer.
    sim.SetMisbehaviour(Misbehaviour::Silent, {}, 1);
    QProcess first;
    Start(first, {"read", "--port", "COM40"});
    ASSERT_TRUE(GotLine(sim, [](const Text &line) { return line == EnterSettingCommand; }, 60s));
    const Result second = Run({"read", "--port", "COM40"});
    EXPECT_EQ(second.Status, 3) << second.Err;
    EXPECT_NE(second.Err.find("COM40 cannot be opened: it is in use by another program"), std::string::npos)
        << second.Err;
    EXPECT_EQ(Collect(first).Status, 1);
    EXPECT_EQ(sim.Lines(), (std::vector<Text>{EnterSettingCommand, VersionCommand, LeaveSettingCommand}));
}

// A device's name is no file: --out NUL and a station's log CON are refused
// before anything is sent, in any folder and with any extension.
TEST_F(WindowsCtl, DeviceNamesAreNoFilesToWriteTo)
{
    const std::string wanted = File("wanted.json", R"({"com1_baud": 9600, "com1_parity": "none", "com2_baud": 9600,
"com2_parity": "none", "com3_baud": 9600, "com3_parity": "none", "com4_baud": 9600,
"com4_parity": "none", "timeout": 1000, "interval": 500})");
    const struct
    {
        std::vector<std::string> arguments;
        std::string said;
    } cases[] = {
        {{"read", "--port", "COM40", "--out", "NUL"}, "NUL: is no regular file"},
        {{"read", "--port", "COM40", "--out", "C:\\nul.json"}, "C:\\nul.json: is no regular file"},
        {{"station", "--from", wanted, "--log", "CON", "--port", "COM40"}, "CON: cannot be written: is no regular file"},
    };
    for (const auto &c : cases) {
        const Result r = Run(c.arguments);
        EXPECT_EQ(r.Status, 2) << c.said;
        EXPECT_NE(r.Err.find(c.said), std::string::npos) << r.Err;
    }
    EXPECT_TRUE(sim.Log().empty());
}

// A log-off while the device is in setting mode: Windows asks the program's
// windows whether the session may end, tells them that it ends, and ends the
// program once they have answered (a helper sends those messages here). The
// device is back in working mode by the answer, and the program ends as on a
// hang-up. (Wine has no ShutdownBlockReasonQuery: the reason the program
// gives for holding the log-off up is not looked at here.)
TEST_F(WindowsCtl, ALogOffStillSendsTheDeviceBackToWorkingMode)
{
    sim.SetMisbehaviour(Misbehaviour::Silent, "+++@@@AAA=9600,none,9600,none,9600,none,9600,none,42,500\r\n");
    QProcess program;
    Start(program, {"set", "--port", "COM40", "--timeout", "42"});
    ASSERT_TRUE(sim.WaitForLog(
        [](const std::vector<SimEvent> &log) {
            return std::any_of(log.begin(), log.end(), [](const SimEvent &e) {
                return e.kind == SimEvent::Kind::Line && e.text.find(",42,") != Text::npos;
            });
        },
        60s));
    QProcess logOff;
    logOff.start(QStringLiteral(WINE_RUN), {QStringLiteral(SEND_END_SESSION_EXE)});
    const Result sent = Collect(logOff);
    EXPECT_EQ(sent.Status, 0) << sent.Err;
    EXPECT_TRUE(EndedInWorkingMode());
    const Result r = Collect(program);
    EXPECT_EQ(r.Status, 128 + SIGHUP) << r.Err;
    EXPECT_TRUE(EndedInWorkingMode());
}

// Three devices in one command, each on its own connection: two are set,
// the silent one is named, and the status is its own.
TEST_F(WindowsCtl, SeveralPortsInOneCommand)
{
    Simulator second;
    Simulator silent;
    for (Simulator *other : {&second, &silent}) {
        other->SetConnectWindow(false);
        other->SetPaced(false);
    }
    silent.SetMisbehaviour(Misbehaviour::Silent);
    ASSERT_TRUE(second.Start(41)) << second.Error();
    ASSERT_TRUE(silent.Start(42)) << silent.Error();
    QProcess map;
    map.start(QStringLiteral(WINE_RUN),
              {"--com", QString::fromStdString("40=" + sim.SlavePath()), "--com",
               QString::fromStdString("41=" + second.SlavePath()), "--com",
               QString::fromStdString("42=" + silent.SlavePath()), "--in", QStringLiteral(WINDOWS_BUILD)});
    ASSERT_EQ(Collect(map).Status, 0);

    const Result r = Run({"set", "--port", "COM40,COM41", "--port", "COM42", "--timeout", "42", "--json"});
    EXPECT_EQ(r.Status, 1) << r.Err;
    std::map<std::string, QJsonObject> lines;
    std::istringstream out(r.Out);
    for (std::string line; std::getline(out, line);) {
        const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        lines[object.value("port").toString().toStdString()] = object;
    }
    ASSERT_EQ(lines.size(), 3u) << r.Out;
    EXPECT_EQ(lines["COM40"].value("result").toString(), "done");
    EXPECT_EQ(lines["COM41"].value("result").toString(), "done");
    EXPECT_EQ(lines["COM42"].value("result").toString(), "failed");
    EXPECT_NE(lines["COM42"].value("message").toString().toStdString().find("COM42"), std::string::npos);
    EXPECT_EQ(sim.Config(), "9600,none,9600,none,9600,none,9600,none,42,500");
    EXPECT_EQ(second.Config(), "9600,none,9600,none,9600,none,9600,none,42,500");
    EXPECT_EQ(silent.Config(), DefaultConfig);
}

// The station takes the device, records it in a synced log, and Ctrl-C ends
// it with 0.
TEST_F(WindowsCtl, StationRecordsTheDeviceAndEndsOnCtrlC)
{
    const std::string wanted = File("wanted.json", R"({"com1_baud": 115200, "com1_parity": "even", "com2_baud": 4800,
"com2_parity": "odd", "com3_baud": 1200, "com3_parity": "none", "com4_baud": 230400,
"com4_parity": "even", "timeout": 3000, "interval": 250})");
    const std::string log = File("bench.log");
    QProcess program;
    Start(program, {"station", "--from", wanted, "--log", log, "--port", "COM40"});
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (Read(log).find('\n') == std::string::npos && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    kill(pid_t(program.processId()), SIGINT);
    const Result r = Collect(program);
    EXPECT_EQ(r.Status, 0) << r.Err;
    const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(Read(log))).object();
    EXPECT_EQ(record.value("port").toString(), "COM40");
    EXPECT_EQ(record.value("result").toString(), "done");
    EXPECT_EQ(sim.Config(), OtherRecord);
    EXPECT_TRUE(EndedInWorkingMode());
    EXPECT_NE(r.Out.find("COM40\tTQ-5520 V1.00 (simulator)\tdone\t"), std::string::npos) << r.Out;
}
