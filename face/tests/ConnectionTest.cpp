/*
 * Runs the connect, disconnect and port-choice routines against the fixture's simulated device.
 * Each test checks what the device received, what the window shows and whether the link is held.
 * Connecting sends the setting-mode, version and configuration-read commands, each after a close
 * and reopen of the port, and fills the window from the replies. A failed connect ends with one
 * message and the window idle. A second Face built on recording buttons shows the order in which
 * the action buttons are switched and recaptioned.
 */
#include "DeviceFixture.h"

#include "protocol/Commands.h"
#include "face/Operations.h"
#include "face/Clamp.h"
#include "protocol/Link.h"

namespace {

using Connection = DeviceFixture;

TEST_F(Connection, HandshakeSendsThreeCommandsEachAfterAReopenAndFillsTheWindow)
{
    // The window does not start with this configuration, so each control checked below can only
    // show it if the reply was parsed. The interval is the last field and keeps the reply's
    // trailing CRLF.
    sim.SetConfig("115200,odd,4800,even,1200,none,230400,odd,2500,750");

    ToggleConnection(face);

    EXPECT_EQ(DeviceLines(), (std::vector<Text>{EnterSettingCommand, VersionCommand, ReadConfigCommand}));
    EXPECT_TRUE(EachLineAfterReopen()) << DescribeLog();
    EXPECT_EQ(window.VersionEdit.Content(), "TQ-5520 V1.00 (simulator)\r\n");
    EXPECT_EQ(window.Com1BaudCombo.ItemText(window.Com1BaudCombo.Selection()), "115200");
    EXPECT_EQ(window.Com1ParityCombo.ItemText(window.Com1ParityCombo.Selection()), "odd");
    EXPECT_EQ(window.Com2BaudCombo.ItemText(window.Com2BaudCombo.Selection()), "4800");
    EXPECT_EQ(window.Com2ParityCombo.ItemText(window.Com2ParityCombo.Selection()), "even");
    EXPECT_EQ(window.Com3BaudCombo.ItemText(window.Com3BaudCombo.Selection()), "1200");
    EXPECT_EQ(window.Com3ParityCombo.ItemText(window.Com3ParityCombo.Selection()), "none");
    EXPECT_EQ(window.Com4BaudCombo.ItemText(window.Com4BaudCombo.Selection()), "230400");
    EXPECT_EQ(window.Com4ParityCombo.ItemText(window.Com4ParityCombo.Selection()), "odd");
    EXPECT_EQ(window.TimeoutEdit.Content(), "2500");
    EXPECT_EQ(window.IntervalEdit.Content(), "750\r\n");
    // After connecting, the send box holds the last command sent, which is the configuration read.
    EXPECT_EQ(window.SendTextEdit.Content(), ReadConfigCommand);
    ExpectConnected();
    EXPECT_TRUE(window.Messages.empty());
}

struct FailedConnect
{
    const char *name;
    Misbehaviour misbehaviour;
    bool portMissing;
    Text message;
};

// Lets gtest print the case by its name instead of as raw bytes.
void PrintTo(const FailedConnect &c, std::ostream *out)
{
    *out << c.name;
}

class ConnectFailure : public DeviceFixture, public ::testing::WithParamInterface<FailedConnect>
{
};

TEST_P(ConnectFailure, ShowsItsMessageAndReturnsToIdle)
{
    const FailedConnect &c = GetParam();
    sim.SetMisbehaviour(c.misbehaviour);
    // A number fifty past the simulator's names a port that does not exist, so opening fails
    // before anything is sent.
    if (c.portMissing)
        link.SerialPort.SetPortNumber(sim.PortNumber() + 50);

    ToggleConnection(face);

    EXPECT_EQ(window.Messages, std::vector<Text>{c.message});
    ExpectIdleDisconnected();
}

// Each case is named after its name field, so a failure reads like
// Cases/ConnectFailure.ShowsItsMessageAndReturnsToIdle/SilentDevice.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectFailure,
    ::testing::Values(FailedConnect{"PortDoesNotOpen", Misbehaviour::None, true, PortNotOpenMessage},
                      FailedConnect{"SilentDevice", Misbehaviour::Silent, false, ConnectionFailedMessage},
                      FailedConnect{"CapitalSetting", Misbehaviour::CapitalSetting, false, ConnectionFailedMessage}),
    [](const auto &info) { return std::string(info.param.name); });

// Records every write to the four action buttons.
class RecordingButton : public ButtonControl
{
public:
    // The log is held by reference, so all four recorders append to one vector in call order.
    RecordingButton(std::string name, std::vector<std::string> &log) : m_name(std::move(name)), m_log(log) {}
    void SetCaption(const Text &caption) override { m_log.push_back(m_name + " \"" + caption + "\""); }
    void SetDisabled(bool disabled) override { m_log.push_back(m_name + (disabled ? " off" : " on")); }

private:
    std::string m_name;
    std::vector<std::string> &m_log;
};

TEST_F(Connection, ConnectingAndItsHandshakeEachBracketTheirWorkWithTheButtons)
{
    std::vector<std::string> log;
    RecordingButton conn("Conn", log), send("Send", log), set("Set", log), read("Read", log);
    // Copies the memory window's view and swaps its four action buttons for recorders. Every other
    // control still goes to the memory window.
    ToolWindow view = window.View();
    view.ConnButton = &conn;
    view.SendButton = &send;
    view.SetButton = &set;
    view.ReadButton = &read;
    Link recorded(ports);
    Face recordedFace(view, recorded, ports);
    // A Link of its own on the fixture's ports, pointed at the simulator, so the fixture's link is
    // left alone.
    recorded.SerialPort.SetPortNumber(sim.PortNumber());

    EXPECT_EQ(ToggleConnection(recordedFace), Outcome::Done);
    // This port must be closed here, since TearDown closes only the fixture's link.
    recorded.SerialPort.Close();

    // The expected log starts with the connecting caption. Then come two rounds of all four
    // buttons off and one back on: the handshake's on, nested inside the connect's. Last come the
    // connected caption of four blanks and the connect's own on.
    const std::vector<std::string> off = {"Conn off", "Send off", "Set off", "Read off"};
    const std::vector<std::string> on = {"Conn on", "Send on", "Set on", "Read on"};
    std::vector<std::string> expected = {"Conn \"CONN       \""};
    for (const auto *part : {&off, &off, &on})
        expected.insert(expected.end(), part->begin(), part->end());
    expected.push_back("Conn \"    \"");
    expected.insert(expected.end(), on.begin(), on.end());
    EXPECT_EQ(log, expected);
}

TEST_F(Connection, DeviceThatDoesNotAnswerTheConfigurationReadStillConnects)
{
    // The 123 shows whether the missing reply wrote anything into the box.
    window.TimeoutEdit.SetContent("123");
    sim.SetMisbehaviour(Misbehaviour::NoConfigReply);

    ToggleConnection(face);

    ExpectConnected();
    EXPECT_EQ(window.TimeoutEdit.Content(), "123");
    // The combo keeps the -1 of a fresh memory combo, because no configuration was parsed.
    EXPECT_EQ(window.Com1BaudCombo.Selection(), -1);
    EXPECT_TRUE(window.Messages.empty());
}

TEST_F(Connection, DisconnectSendsWorkingAndEndsDisconnectedEvenWhenSilent)
{
    // The answering device runs first. Each pass connects again from the state the last pass left.
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent device" : "answering device");
        sim.SetMisbehaviour(Misbehaviour::None);
        ToggleConnection(face);
        ASSERT_EQ(link.LinkOpen, 1);
        // Clears the log so that only the disconnect's own traffic is checked.
        sim.ClearLog();
        if (silent)
            sim.SetMisbehaviour(Misbehaviour::Silent);

        ToggleConnection(face);

        EXPECT_EQ(DeviceLines(), std::vector<Text>{LeaveSettingCommand});
        ExpectIdleDisconnected();
        EXPECT_TRUE(window.Messages.empty());
    }
}

// The port is closed for 200 ms before each command; the connection holds
// it all the same, from CONN until it is dropped, so that no other program
// (here another connection) has it in between.
TEST_F(Connection, TheConnectionHoldsItsPortUntilItIsDropped)
{
    // A second port unit on the same number, standing for another program that wants the port.
    SerialPortUnit other(ports);
    other.SetPortNumber(sim.PortNumber());
    ToggleConnection(face);
    ASSERT_EQ(link.LinkOpen, 1);
    // Closing the port object, as happens between commands, must not free the port: the
    // connection's hold still keeps the other unit from opening it.
    link.SerialPort.Close();
    EXPECT_FALSE(other.Open());
    // READ still works, reopening the port for its command.
    EXPECT_EQ(OnReadClicked(face), Outcome::Done);
    ToggleConnection(face);
    // Once disconnected, the port is free for the other unit.
    ASSERT_TRUE(other.Open());
    other.Close();

    // A device that refuses setting mode: the window says so and holds
    // nothing; it sends nothing more either, as it always has.
    sim.SetMisbehaviour(Misbehaviour::CapitalSetting);
    sim.ClearLog();
    ToggleConnection(face);
    EXPECT_EQ(window.Messages, std::vector<Text>{ConnectionFailedMessage});
    EXPECT_EQ(DeviceLines(), std::vector<Text>{EnterSettingCommand});
    EXPECT_TRUE(other.Open());
}

TEST_F(Connection, ChoosingAnotherPortWhileConnectedReopensThere)
{
    // A second simulator on port 41 to move to, unpaced and with no connect window, like the
    // fixture's.
    Simulator other;
    other.SetConnectWindow(false);
    other.SetPaced(false);
    ASSERT_TRUE(other.Start(41)) << other.Error();
    ToggleConnection(face);
    ASSERT_EQ(link.LinkOpen, 1);
    // Items carry their port numbers as data, so selection 1 names port 41.
    window.PortCombo.AddItem("COM40", 40);
    window.PortCombo.AddItem("COM41", 41);

    window.PortCombo.SetSelection(1);
    OnPortSelected(face);

    EXPECT_EQ(link.SerialPort.PortNumber(), 41);
    EXPECT_TRUE(link.SerialPort.IsOpen());
    EXPECT_TRUE(other.WaitForEvents(SimEvent::Kind::Opened));
    // Moving to the new port keeps the connection and shows no message.
    EXPECT_EQ(link.LinkOpen, 1);
    EXPECT_TRUE(window.Messages.empty());

    // Not connected, a choice only stores the number.
    ToggleConnection(face);
    window.PortCombo.SetSelection(0);
    OnPortSelected(face);
    EXPECT_EQ(link.SerialPort.PortNumber(), 40);
    EXPECT_FALSE(link.SerialPort.IsOpen());
}

TEST_F(Connection, ChoosingAPortThatDoesNotOpenWhileConnectedDisconnects)
{
    ToggleConnection(face);
    ASSERT_EQ(link.LinkOpen, 1);
    // No port 99 exists, so reopening there fails.
    window.PortCombo.AddItem("COM99", 99);
    window.PortCombo.SetSelection(0);

    OnPortSelected(face);

    EXPECT_EQ(window.Messages, std::vector<Text>{ReopenFailedMessage});
    EXPECT_EQ(link.LinkOpen, 0);
    EXPECT_FALSE(link.SerialPort.IsOpen());
    // The caption is back to CONN, the disconnected caption.
    EXPECT_EQ(window.ConnButton.Caption, "CONN");

    // With an empty list the port in use is COM1.
    window.PortCombo.Clear();
    OnPortSelected(face);
    EXPECT_EQ(link.SerialPort.PortNumber(), 1);
}

} // namespace
