#include "host/ports/PortDirectory.h"
#include "protocol/Commands.h"
#include "protocol/ConfigRecord.h"
#include "protocol/Link.h"
#include "protocol/LinkListener.h"
#include "protocol/Operations.h"
#include "sim/Simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// Writes down what the link tells, one line an event.
class Recorder : public LinkListener
{
public:
    std::vector<std::string> Told;

    void StepBegan(Step step) override { Told.push_back("began " + Name(step)); }
    void StepEnded(Step step, Outcome outcome) override
    {
        Told.push_back("ended " + Name(step) + (outcome == Outcome::Done ? "" : " " + std::to_string(int(outcome))));
    }
    void CommandSent(const Text &command) override { Told.push_back("sent " + command); }
    void LineSent(const Text &line) override { Told.push_back("line " + line); }
    void ReplyFramed(const Text &reply) override { Told.push_back("reply " + reply); }
    void ReopenFailed() override { Told.push_back("reopen failed"); }
    void LinkClosed() override { Told.push_back("closed"); }
    void VersionRead(const Text &version) override { Told.push_back("version " + version); }
    void ConfigurationRead(const ConfigRecord &record) override
    {
        Told.push_back("configuration " + record.Timeout + "," + record.Interval);
    }

private:
    static std::string Name(Step step)
    {
        static const char *const names[] = {"open",  "setting", "version", "read",
                                            "write", "line",    "working"};
        return names[int(step)];
    }
};

// The engine alone on a simulated device that answers at once.
class Engine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim.SetConnectWindow(false);
        sim.SetPaced(false);
        ASSERT_TRUE(sim.Start(44)) << sim.Error();
        link.Listeners.Add(&recorder);
        link.SerialPort.SetPortNumber(sim.PortNumber());
        SetLineSettings(link);
    }

    void TearDown() override { CloseLink(link); }

    Simulator sim;
    PortDirectory ports;
    Link link{ports};
    Recorder recorder;
};

const Text Config = "115200,odd,4800,even,1200,none,230400,odd,2500,750";

} // namespace

// Everything a window shows of a connection is told, in the order it
// happens: each command before its reply, the version and the
// configuration as soon as they are read.
TEST_F(Engine, AConnectionTellsEachStepCommandReplyAndWhatWasRead)
{
    sim.SetConfig(Config);

    ASSERT_EQ(OpenPort(link), Outcome::Done);
    const HandshakeOutcome handshake = Handshake(link);

    EXPECT_EQ(handshake.Connection, Outcome::Done);
    EXPECT_EQ(handshake.Configuration, Outcome::Done);
    const Text version = "TQ-5520 V1.00 (simulator)\r\n";
    const Text reply = CommandPrefix + Config + "\r\n";
    const std::vector<std::string> expected = {
        "began open", "ended open",
        "began setting", "sent " + EnterSettingCommand, "reply setting ok\r\n", "ended setting",
        "began version", "sent " + VersionCommand, "reply " + version, "ended version", "version " + version,
        "began read", "sent " + ReadConfigCommand, "reply " + reply, "configuration 2500,750\r\n", "ended read",
    };
    EXPECT_EQ(recorder.Told, expected);
    EXPECT_EQ(link.Version, version);
    ASSERT_TRUE(link.Configuration.has_value());
    EXPECT_EQ(link.Configuration->Channels, (std::array<int, 8>{7, 1, 2, 2, 0, 0, 8, 1}));
    EXPECT_TRUE(link.InSettingMode);
}

// A refusal is a value; the device had the command, so it may be in setting
// mode all the same.
TEST_F(Engine, ARefusalIsToldAsSuchAndTheDeviceMayBeInSettingMode)
{
    sim.SetMisbehaviour(Misbehaviour::CapitalSetting);
    ASSERT_EQ(OpenPort(link), Outcome::Done);

    EXPECT_EQ(EnterSettingMode(link), Outcome::Refused);
    EXPECT_FALSE(link.InSettingMode);
    EXPECT_TRUE(link.MayBeInSettingMode);

    EXPECT_EQ(Disconnect(link), Outcome::Done);
    EXPECT_FALSE(link.MayBeInSettingMode);
    EXPECT_EQ(sim.Lines(), (std::vector<Text>{EnterSettingCommand, LeaveSettingCommand}));
}

// What is written is composed once the port is open again, and a terminal
// line goes out with its CR LF, told without it.
TEST_F(Engine, AWriteIsComposedAfterTheReopenAndALineGoesOutWithItsLineEnd)
{
    ASSERT_EQ(OpenPort(link), Outcome::Done);
    ASSERT_EQ(Handshake(link).Connection, Outcome::Done);
    recorder.Told.clear();
    sim.ClearLog();

    bool openWhenComposed = false;
    const std::optional<ConfigRecord> wanted = ParseConfigRecord(CommandPrefix + Config);
    ASSERT_TRUE(wanted.has_value());
    EXPECT_EQ(WriteConfiguration(link, [&] {
                  openWhenComposed = link.SerialPort.IsOpen();
                  return *wanted;
              }),
              Outcome::Done);
    EXPECT_TRUE(openWhenComposed);
    EXPECT_EQ(sim.Config(), Config);

    EXPECT_EQ(SendLine(link, [] { return Text("hello"); }), Outcome::Done);
    EXPECT_EQ(recorder.Told.back(), "ended line");
    EXPECT_EQ(recorder.Told[recorder.Told.size() - 2], "line hello");
    EXPECT_TRUE(sim.WaitForLog(
        [](const std::vector<SimEvent> &log) {
            return std::any_of(log.begin(), log.end(), [](const SimEvent &event) {
                return event.kind == SimEvent::Kind::Line && event.text == "hello\r\n";
            });
        },
        std::chrono::seconds(10)));
}

// A port that does not open again is told before the connection is dropped.
TEST_F(Engine, APortThatDoesNotOpenAgainIsToldThenTheLinkCloses)
{
    ASSERT_EQ(OpenPort(link), Outcome::Done);
    link.LinkOpen = true;
    link.SerialPort.SetPortNumber(sim.PortNumber() + 50);
    recorder.Told.clear();

    EXPECT_EQ(ReopenPort(link), Outcome::ReopenFailed);

    EXPECT_EQ(recorder.Told, (std::vector<std::string>{"reopen failed", "closed"}));
    EXPECT_FALSE(link.LinkOpen);
    EXPECT_FALSE(link.SerialPort.IsOpen());
}
