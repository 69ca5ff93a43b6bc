/*
 * End-to-end tests of connecting to and disconnecting from the simulated device, all built on
 * DeviceFixture. Each test clicks the window's buttons or picks a port, then checks four things:
 * the lines the simulator received, the window's fields and captions, `state.LinkOpen`, and the
 * recorded information-box texts. Most checks follow the click directly, with no wait. The two
 * port-change tests have to poll with `WaitUntil`, because their reopen is handled later through
 * the event queue.
 */
#include "DeviceFixture.h"

#include "protocol/Commands.h"
#include "serial/SerialPortUnit.h"

namespace {

using Connection = DeviceFixture;

TEST_F(Connection, HandshakeSendsThreeCommandsEachAfterAReopenAndFillsTheWindow)
{
    // Ten fields in all: four baud/parity pairs for Com1 to Com4, then the timeout and the
    // interval. For example "230400,odd" is the fourth pair and fills Com4, and "2500" fills
    // TimeoutEdit.
    sim.SetConfig("115200,odd,4800,even,1200,none,230400,odd,2500,750");

    window.ConnButton->click();

    // The handshake order: enter setting, ask the version, read the configuration.
    EXPECT_EQ(DeviceLines(), (std::vector<Text>{EnterSettingCommand, VersionCommand, ReadConfigCommand}));
    // On failure the timed event log is printed, so the order of opens, closes and lines can be
    // read off.
    EXPECT_TRUE(EachLineAfterReopen()) << DescribeLog();
    EXPECT_EQ(window.VersionEdit->Content(), "TQ-5520 V1.00 (simulator)\r\n");
    EXPECT_EQ(window.Com1BaudCombo->ItemText(window.Com1BaudCombo->Selection()), "115200");
    EXPECT_EQ(window.Com1ParityCombo->ItemText(window.Com1ParityCombo->Selection()), "odd");
    EXPECT_EQ(window.Com2BaudCombo->ItemText(window.Com2BaudCombo->Selection()), "4800");
    EXPECT_EQ(window.Com2ParityCombo->ItemText(window.Com2ParityCombo->Selection()), "even");
    EXPECT_EQ(window.Com3BaudCombo->ItemText(window.Com3BaudCombo->Selection()), "1200");
    EXPECT_EQ(window.Com3ParityCombo->ItemText(window.Com3ParityCombo->Selection()), "none");
    EXPECT_EQ(window.Com4BaudCombo->ItemText(window.Com4BaudCombo->Selection()), "230400");
    EXPECT_EQ(window.Com4ParityCombo->ItemText(window.Com4ParityCombo->Selection()), "odd");
    EXPECT_EQ(window.TimeoutEdit->Content(), "2500");
    // The interval is the reply's last field and keeps the line end, while the timeout, taken from
    // the middle, does not.
    EXPECT_EQ(window.IntervalEdit->Content(), "750\r\n");
    // The send field is left holding the last command sent.
    EXPECT_EQ(window.SendTextEdit->Content(), ReadConfigCommand);
    ExpectConnected();
    EXPECT_TRUE(messages.empty());
}

// One connect failure: its test name, how the simulator misbehaves, whether the port number is
// moved away from the simulator, and the one message expected.
struct FailedConnect
{
    const char *name;
    Misbehaviour misbehaviour;
    bool portMissing;
    Text message;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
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
    // Fifty above the simulator's number, where the fixture's start number places no port.
    if (c.portMissing)
        window.SerialPort->SetPortNumber(sim.PortNumber() + 50);

    window.ConnButton->click();

    EXPECT_EQ(messages, std::vector<Text>{c.message});
    ExpectIdleDisconnected();
}

// Each instance is named after its case, e.g.
// `Cases/ConnectFailure.ShowsItsMessageAndReturnsToIdle/SilentDevice`.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectFailure,
    ::testing::Values(FailedConnect{"PortDoesNotOpen", Misbehaviour::None, true, PortNotOpenMessage},
                      FailedConnect{"SilentDevice", Misbehaviour::Silent, false, ConnectionFailedMessage},
                      FailedConnect{"CapitalSetting", Misbehaviour::CapitalSetting, false, ConnectionFailedMessage}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Connection, DeviceThatDoesNotAnswerTheConfigurationReadStillConnects)
{
    // A preset value that can only survive if no configuration reply was applied.
    window.TimeoutEdit->SetContent("123");
    sim.SetMisbehaviour(Misbehaviour::NoConfigReply);

    window.ConnButton->click();

    ExpectConnected();
    EXPECT_EQ(window.TimeoutEdit->Content(), "123");
    // Selection -1 means no item chosen: nothing from a reply reached the combos.
    EXPECT_EQ(window.Com1BaudCombo->Selection(), -1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Connection, DisconnectSendsWorkingAndEndsDisconnectedEvenWhenSilent)
{
    // Both rounds share one fixture, so the second round also proves that connecting works again
    // after a disconnect.
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent device" : "answering device");
        // Reset first, since the silent round leaves Silent set and connecting needs an answering
        // device.
        sim.SetMisbehaviour(Misbehaviour::None);
        window.ConnButton->click();
        ASSERT_EQ(state.LinkOpen, 1);
        // Drops the handshake's lines so that DeviceLines holds only what the disconnect sent.
        sim.ClearLog();
        if (silent)
            sim.SetMisbehaviour(Misbehaviour::Silent);

        window.ConnButton->click();

        EXPECT_EQ(DeviceLines(), std::vector<Text>{LeaveSettingCommand});
        ExpectIdleDisconnected();
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(Connection, ChoosingAnotherPortWhileConnectedReopensThere)
{
    // A second device started with no port number given, so it appears as another entry in the
    // port list.
    Simulator other;
    other.SetConnectWindow(false);
    ASSERT_TRUE(other.Start()) << other.Error();
    window.ConnButton->click();
    ASSERT_EQ(state.LinkOpen, 1);

    window.PortCombo->showPopup(); // the list is refreshed as it opens
    window.PortCombo->hidePopup();
    // If the number appears more than once, the last matching index is kept.
    int index = -1;
    for (int i = 0; i < window.PortCombo->count(); ++i) {
        if (window.PortCombo->ItemValue(i) == other.PortNumber())
            index = i;
    }
    ASSERT_NE(index, -1);
    ChoosePort(index);

    // The reopen happens after ChoosePort returns, so the port is polled until it is both
    // renumbered and open.
    EXPECT_TRUE(WaitUntil([&] { return window.SerialPort->PortNumber() == other.PortNumber() && window.SerialPort->IsOpen(); }));
    EXPECT_TRUE(other.WaitForLog(
        [](const std::vector<SimEvent> &log) {
            return std::any_of(log.begin(), log.end(), [](const SimEvent &e) { return e.kind == SimEvent::Kind::Opened; });
        },
        std::chrono::seconds(5)));
    // Moving to another port while connected keeps the link counted as open.
    EXPECT_EQ(state.LinkOpen, 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Connection, ChoosingAPortThatDoesNotOpenWhileConnectedDisconnects)
{
    window.ConnButton->click();
    ASSERT_EQ(state.LinkOpen, 1);
    // AddItem returns the new index; port 99 has no device behind it.
    const int missing = window.PortCombo->AddItem("COM99", 99);

    ChoosePort(missing);

    // The failure message arrives through the event queue, so the test waits for it.
    EXPECT_TRUE(WaitUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages, std::vector<Text>{ReopenFailedMessage});
    EXPECT_EQ(state.LinkOpen, 0);
    EXPECT_FALSE(window.SerialPort->IsOpen());
    EXPECT_EQ(window.ConnButton->Caption(), "CONN");
}

} // namespace
