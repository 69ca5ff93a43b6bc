// tq5520ctl on several devices at once, as a production bench runs it,
// against simulated devices over ptys.

#include "ProgramRun.h"
#include "protocol/Commands.h"
#include "sim/Simulator.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace {

// The JSON lines by port.
std::map<std::string, QJsonObject> ByPort(const std::string &out)
{
    std::map<std::string, QJsonObject> objects;
    for (const std::string &line : Lines(out)) {
        const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        objects[object.value("port").toString().toStdString()] = object;
    }
    return objects;
}

// Four devices that answer at once and are always ready to connect, at
// COM50 to COM53.
class SeveralPorts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i) {
            sims.push_back(std::make_unique<Simulator>());
            sims.back()->SetConnectWindow(false);
            sims.back()->SetPaced(false);
            ASSERT_TRUE(sims.back()->Start(50 + i)) << sims.back()->Error();
        }
    }

    static Result Run(const std::vector<std::string> &arguments)
    {
        QProcess program;
        program.start(QStringLiteral(TQ5520CTL), Arguments(arguments));
        return Collect(program);
    }

    bool EndedInWorkingMode(int i) const
    {
        const std::vector<Text> lines = sims[size_t(i)]->Lines();
        return !lines.empty() && lines.back() == LeaveSettingCommand;
    }

    std::vector<std::unique_ptr<Simulator>> sims;
};

const std::string Written = "9600,none,9600,none,9600,none,9600,none,42,500";

} // namespace

TEST_F(SeveralPorts, FourDevicesAreConfiguredAndVerifiedInOneCommand)
{
    const Result r = Run({"set", "--port", "COM50,COM51", "--port", "com52,COM53", "--timeout", "42", "--json"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::map<std::string, QJsonObject> lines = ByPort(r.Out);
    EXPECT_EQ(Lines(r.Out).size(), 4u) << r.Out;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::string port = "COM" + std::to_string(50 + i);
        ASSERT_TRUE(lines.count(port)) << r.Out;
        const QJsonObject &line = lines.at(port);
        EXPECT_EQ(line.value("result").toString(), "done");
        EXPECT_EQ(line.value("exit").toInt(-1), 0);
        EXPECT_EQ(line.value("version").toString(), "TQ-5520 V1.00 (simulator)");
        EXPECT_EQ(line.value("configuration").toObject().value("timeout").toInt(), 42);
        EXPECT_EQ(line.value("message").toString(), "");
        EXPECT_EQ(sims[size_t(i)]->Config(), Written);
        // Written, then read back.
        const std::vector<Text> said = sims[size_t(i)]->Lines();
        ASSERT_EQ(said.size(), 6u);
        EXPECT_EQ(said[3], CommandPrefix + Written + "\r\n");
        EXPECT_EQ(said[4], ReadConfigCommand);
        EXPECT_TRUE(EndedInWorkingMode(i));
    }
}

// One device silent, one that refuses setting mode, one port that is not
// there: the others are done all the same, each failure is named, and the
// status is the highest of the failures.
TEST_F(SeveralPorts, DevicesThatFailHoldUpNoneOfTheOthers)
{
    sims[1]->SetMisbehaviour(Misbehaviour::Silent);
    sims[2]->SetMisbehaviour(Misbehaviour::CapitalSetting);
    const Result r = Run({"set", "--port", "COM50,COM51,COM52,COM53,COM99", "--timeout", "42"});
    EXPECT_EQ(r.Status, 3) << r.Err;
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 5u) << r.Out;
    std::map<std::string, std::string> byPort;
    for (const std::string &line : lines)
        byPort[line.substr(0, line.find('\t'))] = line;
    const struct
    {
        const char *port;
        const char *said;
    } cases[] = {
        {"COM50", "\tTQ-5520 V1.00 (simulator)\tdone\t"},
        {"COM51", "\t-\tfailed (1): the device on COM51 did not answer the setting-mode command"},
        {"COM52", "\t-\tfailed (1): the device on COM52 did not answer the setting-mode command"},
        {"COM53", "\tTQ-5520 V1.00 (simulator)\tdone\t"},
        {"COM99", "\t-\tfailed (3): COM99 cannot be opened"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(byPort.count(c.port)) << r.Out;
        EXPECT_NE(byPort[c.port].find(c.said), std::string::npos) << byPort[c.port];
    }
    // The seconds are the device's own: the silent one's include the two
    // seconds it was waited for.
    const std::string &silent = byPort["COM51"];
    const size_t tab = silent.rfind('\t');
    ASSERT_TRUE(tab != std::string::npos && silent.ends_with(" s")) << silent;
    EXPECT_GE(std::stod(silent.substr(tab + 1)), 2.2) << silent;
    EXPECT_EQ(sims[0]->Config(), Written);
    EXPECT_EQ(sims[1]->Config(), DefaultConfig);
    EXPECT_EQ(sims[2]->Config(), DefaultConfig);
    EXPECT_EQ(sims[3]->Config(), Written);
    EXPECT_TRUE(EndedInWorkingMode(0));
    EXPECT_TRUE(EndedInWorkingMode(3));
    // The one that answered without "setting" may be in setting mode: it is
    // sent back.
    EXPECT_TRUE(EndedInWorkingMode(2));
    EXPECT_FALSE(sims[2]->InSettingMode());

    // Without the port that is missing, the devices that did not answer decide.
    EXPECT_EQ(Run({"read", "--port", "COM50,COM51,COM53"}).Status, 1);
}

// read and send on several ports, as JSON lines.
TEST_F(SeveralPorts, ReadAndSendGiveOneLinePerDevice)
{
    sims[1]->SetConfig("115200,even,4800,odd,1200,none,230400,even,3000,250");
    const Result read = Run({"read", "--port", "COM50,COM51", "--json"});
    EXPECT_EQ(read.Status, 0) << read.Err;
    std::map<std::string, QJsonObject> lines = ByPort(read.Out);
    EXPECT_EQ(lines["COM50"].value("configuration").toObject().value("com1_baud").toInt(), 9600);
    EXPECT_EQ(lines["COM51"].value("configuration").toObject().value("com1_baud").toInt(), 115200);
    EXPECT_EQ(lines["COM51"].value("configuration").toObject().value("com2_parity").toString(), "odd");

    const Result sent = Run({"send", "--port", "COM52,COM53", "--json", "hello"});
    EXPECT_EQ(sent.Status, 0) << sent.Err;
    lines = ByPort(sent.Out);
    EXPECT_EQ(lines["COM52"].value("message").toString(), "echo: hello\r\n");
    EXPECT_EQ(lines["COM53"].value("message").toString(), "echo: hello\r\n");
}

// An interruption reaches every device's connection: each is cut short and
// still sent back to working mode.
TEST_F(SeveralPorts, AnInterruptionSendsEveryDeviceBackToWorkingMode)
{
    const Text write = CommandPrefix + Written + "\r\n";
    for (int i = 0; i < 2; ++i)
        sims[size_t(i)]->SetMisbehaviour(Misbehaviour::Silent, write);
    QProcess program;
    program.start(QStringLiteral(TQ5520CTL), {"set", "--port", "COM50,COM51", "--timeout", "42"});
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(GotLine(*sims[size_t(i)], [&](const Text &line) { return line == write; }));
    program.terminate(); // SIGTERM
    const Result r = Collect(program);
    EXPECT_EQ(r.Status, 128 + SIGTERM) << r.Err;
    EXPECT_EQ(Lines(r.Out).size(), 2u) << r.Out;
    EXPECT_NE(r.Out.find("interrupted"), std::string::npos) << r.Out;
    EXPECT_TRUE(EndedInWorkingMode(0));
    EXPECT_TRUE(EndedInWorkingMode(1));
}

// A device's texts reach the terminal escaped, also on the line of each
// device: a version can carry escape sequences.
TEST_F(SeveralPorts, DeviceTextsReachTheTerminalEscaped)
{
    for (int i = 0; i < 2; ++i)
        sims[size_t(i)]->SetVersion("\x1b]0;PWNED\x07\x1b[2J");
    const Result r = Run({"read", "--port", "COM50,COM51"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ((r.Out + r.Err).find_first_of("\x1b\x07"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("COM51\t\\x1B]0;PWNED\\x07\\x1B[2J\tdone\t"), std::string::npos) << r.Out;
}

// --port all: every port present but the kernel's consoles (this machine's
// ttyS0 is one) and those the user may not open. Meanwhile this test holds
// every port of the machine itself, so that nothing reaches one whatever the
// program does.
TEST_F(SeveralPorts, AllTakesEveryPortButTheConsoles)
{
    std::ifstream active("/sys/class/tty/console/active");
    std::set<std::string> consoles;
    for (std::string name; active >> name;)
        consoles.insert("/dev/" + name);
    std::map<std::string, std::string> machines; // COMn: its device
    const auto held = HoldTheMachinesPorts(&machines);

    const Result r = Run({"read", "--port", "all", "--json"});
    std::map<std::string, QJsonObject> lines = ByPort(r.Out);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lines["COM" + std::to_string(50 + i)].value("result").toString(), "done") << r.Out;
    for (const auto &[port, device] : machines) {
        SCOPED_TRACE(port);
        if (consoles.count(device)) {
            EXPECT_EQ(lines.count(port), 0u) << r.Out;
            EXPECT_NE(r.Err.find(port + " (" + device + ") is left out: it is the system's console"), std::string::npos)
                << r.Err;
        } else {
            EXPECT_EQ(lines[port].value("exit").toInt(), 3) << r.Out;
        }
    }
}

// Under ThreadSanitizer: these tests start tq5520ctl from a process that
// runs threads (the simulated devices'); the child only runs exec.
extern "C" const char *__tsan_default_options()
{
    return "die_after_fork=0";
}
