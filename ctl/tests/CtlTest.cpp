// tq5520ctl as a script runs it, against the simulated device over a pty.

#include "protocol/Commands.h"
#include "sim/Simulator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct Result
{
    int status = -1;
    std::string out;
    std::string err;
};

QStringList Arguments(const std::vector<std::string> &arguments)
{
    QStringList list;
    for (const std::string &argument : arguments)
        list << QString::fromStdString(argument);
    return list;
}

Result Collect(QProcess &program)
{
    Result result;
    if (!program.waitForFinished(120000)) {
        program.kill();
        program.waitForFinished();
        return result;
    }
    result.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    result.out = program.readAllStandardOutput().toStdString();
    result.err = program.readAllStandardError().toStdString();
    return result;
}

// A device that answers at once, always ready to connect, at COM40.
class Ctl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim.SetConnectWindow(false);
        sim.SetPaced(false);
        ASSERT_TRUE(sim.Start(40)) << sim.Error();
    }

    Result Run(const std::vector<std::string> &arguments)
    {
        QProcess program;
        program.start(QStringLiteral(TQ5520CTL), Arguments(arguments));
        return Collect(program);
    }

    std::string File(const std::string &name, const std::string &content = {})
    {
        const std::string path = folder.filePath(QString::fromStdString(name)).toStdString();
        if (!content.empty())
            std::ofstream(path) << content;
        return path;
    }

    static std::string Read(const std::string &path)
    {
        std::ifstream file(path);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }

    // Every line the device got, and it ended in working mode unless it never
    // left it.
    std::vector<Text> Lines() const { return sim.Lines(); }
    bool EndedInWorkingMode() const { return !sim.Lines().empty() && sim.Lines().back() == LeaveSettingCommand; }

    QTemporaryDir folder;
    Simulator sim;
};

const std::string OtherRecord = "115200,even,4800,odd,1200,none,230400,even,3000,250";

} // namespace

TEST_F(Ctl, ReadPrintsTheConfigurationAndLeavesTheDeviceWorking)
{
    const Result r = Run({"read", "--port", "COM40"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "version: TQ-5520 V1.00 (simulator)\n"
                     "com1: 9600,none\ncom2: 9600,none\ncom3: 9600,none\ncom4: 9600,none\n"
                     "timeout: 1000\ninterval: 500\n");
    EXPECT_EQ(Lines(), (std::vector<Text>{EnterSettingCommand, VersionCommand, ReadConfigCommand, LeaveSettingCommand}));
}

TEST_F(Ctl, ReadAsJsonAndIntoAFileThatSetTakesBack)
{
    sim.SetConfig(OtherRecord);
    const std::string saved = File("one.json");
    const Result r = Run({"read", "--port", "COM40", "--json", "--out", saved});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Read(saved), r.out);
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    EXPECT_EQ(json.value("com1_baud").toInt(), 115200);
    EXPECT_EQ(json.value("com2_parity").toString(), "odd");
    EXPECT_EQ(json.value("timeout").toInt(), 3000);
    EXPECT_EQ(json.value("interval").toInt(), 250);
    EXPECT_EQ(json.value("version").toString(), "TQ-5520 V1.00 (simulator)");

    // The file sets another device to the same configuration, and the
    // read-back agrees.
    sim.SetConfig(DefaultConfig);
    sim.ClearLog();
    const Result set = Run({"set", "--port", "COM40", "--from", saved});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(sim.Config(), OtherRecord);
    const std::vector<Text> lines = Lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], "+++@@@AAA=" + OtherRecord + "\r\n");
    EXPECT_EQ(lines[4], ReadConfigCommand);
    EXPECT_TRUE(EndedInWorkingMode());
}

TEST_F(Ctl, SetChangesSingleFieldsOfWhatTheDeviceHolds)
{
    sim.SetConfig(OtherRecord);
    const Result r = Run({"set", "--port", "COM40", "--com2", "57600,even", "--interval", "9", "--no-verify"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sim.Config(), "115200,even,57600,even,1200,none,230400,even,3000,9");
    // Without the read-back: setting, version, configuration, write, working.
    EXPECT_EQ(Lines().size(), 5u);
    EXPECT_TRUE(EndedInWorkingMode());
}

TEST_F(Ctl, SendPrintsTheAnswer)
{
    const Result r = Run({"send", "--port", "COM40", "hello device"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "echo: hello device\r\n");
    EXPECT_EQ(Lines()[3], "hello device\r\n");
    EXPECT_TRUE(EndedInWorkingMode());
}

TEST_F(Ctl, PortsListsTheSimulatorsPort)
{
    const Result r = Run({"ports"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("COM40\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(sim.SlavePath()), std::string::npos) << r.out;
}

// Bad input never reaches the device.
TEST_F(Ctl, BadInputIsRefusedBeforeAnythingIsSent)
{
    const std::string good = File("good.json", R"({"com1_baud": 9600, "com1_parity": "none", "com2_baud": 9600,
"com2_parity": "none", "com3_baud": 9600, "com3_parity": "none", "com4_baud": 9600,
"com4_parity": "none", "timeout": 1000, "interval": 500})");
    std::string bad = Read(good);
    bad.replace(bad.find("\"com2_parity\": \"none\""), 21, "\"com2_parity\": \"evn\"");
    const std::string badValue = File("bad.json", bad);
    const std::string unknown = File("unknown.json", "{\"tiemout\": 5}");
    const std::string malformed = File("malformed.json", "{\n\"timeout\": 5\n");
    const struct
    {
        std::vector<std::string> arguments;
        std::string said;
    } cases[] = {
        {{"set", "--port", "COM40", "--from", badValue}, "line 2: com2_parity: \"evn\" is not one of none, odd, even"},
        {{"set", "--port", "COM40", "--from", unknown}, "unknown field \"tiemout\""},
        {{"set", "--port", "COM40", "--from", malformed}, "line 3"},
        {{"set", "--port", "COM40", "--from", File("missing.json")}, "missing.json"},
        {{"set", "--port", "COM40", "--timeout", "20000"}, "--timeout"},
        {{"set", "--port", "COM40", "--com3", "9601,odd"}, "--com3"},
        {{"read", "--port", "COM40", "--out", "/nonexistent/folder/x.json"}, "cannot be written"},
        {{"frobnicate"}, "unknown command"},
    };
    for (const auto &c : cases) {
        const Result r = Run(c.arguments);
        EXPECT_EQ(r.status, 2) << c.said;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    EXPECT_TRUE(sim.Log().empty());
    EXPECT_EQ(sim.Config(), DefaultConfig);
}

TEST_F(Ctl, APortThatCannotBeOpenedIsStatusThree)
{
    EXPECT_EQ(Run({"read", "--port", "COM99"}).status, 3);

    QSerialPort other;
    other.setPortName(QString::fromStdString(sim.SlavePath()));
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    const Result r = Run({"read", "--port", "COM40"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("COM40"), std::string::npos) << r.err;
    EXPECT_TRUE(sim.Lines().empty());
}

// A device that does not answer, refuses setting mode or gives an incomplete
// configuration: status 1, nothing written, and a device that entered setting
// mode is sent back to working mode.
TEST_F(Ctl, ADeviceThatFailsIsStatusOneAndNothingIsWritten)
{
    const struct
    {
        const char *what;
        Misbehaviour misbehaviour;
        Text onlyFor;
        bool enteredSettingMode;
    } cases[] = {
        {"silent", Misbehaviour::Silent, {}, false},
        {"Setting", Misbehaviour::CapitalSetting, {}, false},
        {"no version", Misbehaviour::Silent, VersionCommand, true},
        {"configuration without prefix", Misbehaviour::NoPrefix, ReadConfigCommand, true},
        {"configuration cut", Misbehaviour::CutReply, ReadConfigCommand, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sim.SetMisbehaviour(c.misbehaviour, c.onlyFor);
        sim.ClearLog();
        const Result r = Run({"set", "--port", "COM40", "--timeout", "42"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(sim.Config(), DefaultConfig);
        for (const Text &line : sim.Lines())
            EXPECT_NE(line.find(",42"), 0u);
        EXPECT_EQ(EndedInWorkingMode(), c.enteredSettingMode);
    }
}

TEST_F(Ctl, AReadBackThatDiffersIsStatusFourAndNamesTheFields)
{
    sim.SetMisbehaviour(Misbehaviour::IgnoreWrite);
    const Result r = Run({"set", "--port", "COM40", "--com4", "odd", "--timeout", "7"});
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("com4_parity, timeout"), std::string::npos) << r.err;
    EXPECT_TRUE(EndedInWorkingMode());
}

// The technician starts the command, then switches the device on: it answers
// the setting-mode command only within its first seconds.
TEST_F(Ctl, WaitCatchesTheDeviceWhenItIsSwitchedOn)
{
    sim.SetConnectWindow(true, 3s);
    sim.PowerCycle();
    std::this_thread::sleep_for(3500ms); // its window is over: as a device left on

    EXPECT_EQ(Run({"read", "--port", "COM40"}).status, 1);

    sim.ClearLog();
    QProcess program;
    program.start(QStringLiteral(TQ5520CTL), {"read", "--port", "COM40", "--wait", "60"});
    // Switched on once the program has offered setting mode in vain twice.
    ASSERT_TRUE(sim.WaitForLog(
        [](const std::vector<SimEvent> &log) {
            return std::count_if(log.begin(), log.end(), [](const SimEvent &e) {
                       return e.kind == SimEvent::Kind::Line && e.text == EnterSettingCommand;
                   }) >= 2;
        },
        30s));
    sim.PowerCycle();
    const Result r = Collect(program);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("waiting"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("timeout: 1000"), std::string::npos) << r.out;
    EXPECT_TRUE(EndedInWorkingMode());
}

// Interrupted while the device is in setting mode: the device is still sent
// back to working mode, and the run ends with 128 and the signal's number.
TEST_F(Ctl, AnInterruptionStillSendsTheDeviceBackToWorkingMode)
{
    // The configuration write goes unanswered: two seconds to interrupt in.
    sim.SetMisbehaviour(Misbehaviour::Silent,
                        "+++@@@AAA=9600,none,9600,none,9600,none,9600,none,42,500\r\n");
    QProcess program;
    program.start(QStringLiteral(TQ5520CTL), {"set", "--port", "COM40", "--timeout", "42"});
    ASSERT_TRUE(sim.WaitForLog(
        [](const std::vector<SimEvent> &log) {
            return std::any_of(log.begin(), log.end(), [](const SimEvent &e) {
                return e.kind == SimEvent::Kind::Line && e.text.find(",42,") != Text::npos;
            });
        },
        30s));
    program.terminate(); // SIGTERM
    const Result r = Collect(program);
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
    EXPECT_TRUE(EndedInWorkingMode());
}
