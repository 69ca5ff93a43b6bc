/*
 * Drives the window's READ, SET and SEND handlers against the simulated device of DeviceFixture
 * and checks both the lines the device received and what the window shows afterwards. Most tests
 * connect first. One leaves the link closed to see SET connect by itself. Each sets the
 * simulator's configuration or misbehaviour before the handler runs, so the handler meets exactly
 * that device.
 */
#include "DeviceFixture.h"

#include "protocol/Commands.h"
#include "face/Operations.h"
#include "face/Clamp.h"
#include "protocol/Link.h"

namespace {

using Operations = DeviceFixture;

TEST_F(Operations, ReadShowsAChangedDeviceConfiguration)
{
    Connect();
    // The selections checked below follow from this line: 2400 sits at baud selection 1 and even
    // at parity selection 2.
    sim.SetConfig("2400,even,2400,even,2400,even,2400,even,42,43");

    OnReadClicked(face);

    EXPECT_EQ(DeviceLines(), std::vector<Text>{ReadConfigCommand});
    EXPECT_EQ(window.Com3BaudCombo.Selection(), 1);
    EXPECT_EQ(window.Com4ParityCombo.Selection(), 2);
    EXPECT_EQ(window.TimeoutEdit.Content(), "42");
    // The interval is the reply's tenth comma-separated piece, so it keeps the CR LF that ended
    // the reply.
    EXPECT_EQ(window.IntervalEdit.Content(), "43\r\n");
    EXPECT_EQ(window.ReadButton.Caption, "READ");
    ExpectConnected();
    EXPECT_EQ(window.SendTextEdit.Content(), ReadConfigCommand);
}

TEST_F(Operations, SetWritesTheWindowsValuesIntoTheDevice)
{
    Connect();
    window.Com1BaudCombo.SetSelection(8);
    window.Com2ParityCombo.SetSelection(1);
    window.TimeoutEdit.SetContent("3000");
    window.IntervalEdit.SetContent("20000"); // held to 10000

    OnSetClicked(face);

    // Selection 8 gives 230400 and parity selection 1 gives odd. The untouched combos give 9600
    // and none, and the timeout 3000 lies in range, so it goes out as typed.
    EXPECT_EQ(DeviceLines(), std::vector<Text>{"+++@@@AAA=230400,none,9600,odd,9600,none,9600,none,3000,10000\r\n"});
    EXPECT_EQ(sim.Config(), "230400,none,9600,odd,9600,none,9600,none,3000,10000");
    EXPECT_EQ(window.SetButton.Caption, "SET ");
    ExpectConnected();
}

TEST_F(Operations, ReadThenSetLeavesTheDeviceUnchangedButForValuesAbove10000)
{
    // The timeout 70000 is above the bound, so SET writes 10000 back while every other field
    // round-trips unchanged.
    sim.SetConfig("57600,odd,1200,none,19200,even,38400,none,70000,250");
    Connect();

    OnReadClicked(face);
    OnSetClicked(face);

    // The interval goes back with the line end the reply carried after it;
    // the device takes that as one more, empty, line.
    EXPECT_EQ(sim.Config(), "57600,odd,1200,none,19200,even,38400,none,10000,250");
    EXPECT_EQ(DeviceLines().back(), "\r\n");
}

TEST_F(Operations, SetWhileDisconnectedConnectsFirstAndSendsWhatTheHandshakeRead)
{
    sim.SetConfig("4800,odd,4800,odd,4800,odd,4800,odd,10,20");
    window.Com1BaudCombo.SetSelection(0);
    window.TimeoutEdit.SetContent("999");

    // The window's own values, selection 0 and timeout 999, are overwritten by the handshake's
    // configuration read before SET builds its line.
    OnSetClicked(face);

    ASSERT_GE(DeviceLines().size(), 4u);
    EXPECT_EQ(DeviceLines()[3], "+++@@@AAA=4800,odd,4800,odd,4800,odd,4800,odd,10,20\r\n");
    EXPECT_EQ(sim.Config(), "4800,odd,4800,odd,4800,odd,4800,odd,10,20");
    ExpectConnected();
}

TEST_F(Operations, ReadOrSetWithoutAReplyEndDisconnectedWithoutLeavingSettingMode)
{
    // Both handlers run in turn on one fixture, so each pass first resets the misbehaviour to
    // connect cleanly and drops the messages left by the pass before.
    for (Outcome (*operation)(Face &) : {OnReadClicked, OnSetClicked}) {
        SCOPED_TRACE(operation == OnReadClicked ? "READ" : "SET");
        sim.SetMisbehaviour(Misbehaviour::None);
        Connect();
        window.Messages.clear();
        sim.SetMisbehaviour(Misbehaviour::Silent);

        EXPECT_EQ(operation(face), Outcome::NoAnswer);

        EXPECT_EQ(window.Messages, std::vector<Text>{NoReplyMessage});
        ExpectIdleDisconnected();
        ASSERT_FALSE(DeviceLines().empty());
        // CommandPrefix is ten characters long, so the first line must begin with it.
        EXPECT_EQ(DeviceLines().front().substr(0, 10), CommandPrefix);
        for (const Text &line : DeviceLines())
            EXPECT_NE(line, LeaveSettingCommand);
    }
}

TEST_F(Operations, ReadReplyWithoutThePrefixChangesNothing)
{
    Connect();
    const int before = window.Com1BaudCombo.Selection();
    sim.SetConfig("1200,none,1200,none,1200,none,1200,none,1,2");
    sim.SetMisbehaviour(Misbehaviour::NoPrefix);

    OnReadClicked(face);

    EXPECT_EQ(window.Com1BaudCombo.Selection(), before);
    // The timeout keeps the 1000 it showed after connecting.
    EXPECT_EQ(window.TimeoutEdit.Content(), "1000");
    ExpectConnected();
    EXPECT_TRUE(window.Messages.empty());
}

TEST_F(Operations, SendPutsTheLineAndCrLfOnTheWireAndShowsTheAnswer)
{
    Connect();
    window.SendTextEdit.SetContent("hello");

    OnSendClicked(face);

    EXPECT_TRUE(WaitUntil([&] { return window.ReceiveTextEdit.Content() == "echo: hello\r\n"; }))
        << window.ReceiveTextEdit.Content();
    EXPECT_EQ(DeviceLines(), std::vector<Text>{"hello\r\n"});
    EXPECT_EQ(window.SendButton.Caption, "SEND");
    ExpectConnected();
}

TEST_F(Operations, SendWithAnEmptyLineSendsNothingButReopensThePort)
{
    Connect();
    window.SendTextEdit.SetContent({});
    window.ReceiveTextEdit.SetContent("kept");

    OnSendClicked(face);

    // SEND with an empty line still closes and reopens the port. Waiting for Opened makes sure the
    // reopen is over before the marker goes out, so any line from SEND would come before the
    // marker.
    EXPECT_TRUE(sim.WaitForEvents(SimEvent::Kind::Opened));
    // A line sent afterwards marks where a line from SEND would have come.
    link.SerialPort.Send("marker\r\n");
    EXPECT_TRUE(DeviceGot("marker\r\n"));
    EXPECT_EQ(DeviceLines(), std::vector<Text>{"marker\r\n"});
    EXPECT_EQ(window.ReceiveTextEdit.Content(), "kept");
}

TEST_F(Operations, SendAfterReadRepeatsTheLastCommand)
{
    Connect();
    OnReadClicked(face);
    // The send box now holds the READ command, as the first test shows, and clearing the log
    // leaves only what SEND puts out.
    sim.ClearLog();

    OnSendClicked(face);

    EXPECT_TRUE(sim.WaitForEvents(SimEvent::Kind::Line, 2));
    // The command already ends in CR LF and SEND adds one more.
    EXPECT_EQ(DeviceLines(), (std::vector<Text>{ReadConfigCommand, "\r\n"}));
}

} // namespace
