#include "DeviceFixture.h"

#include "protocol/Commands.h"
#include "face/Operations.h"
#include "face/Clamp.h"

#include <QSerialPort>

#include <algorithm>

namespace {

// A configuration other than the one the window shows after connecting, so
// that a broken reply that were used anyway would show.
const Text OtherConfig = "1200,odd,1200,odd,1200,odd,1200,odd,7,8";

// What the tool ends in when the device misbehaves: the message it shows (or
// none) and whether it stays connected. Every case must end without a crash,
// a hang or a sanitizer report, with the buttons usable.
struct Fault
{
    const char *name;
    Misbehaviour misbehaviour;
    bool duringRead; // false: while connecting; true: on READ once connected
    std::vector<Text> messages;
    int linkOpenAfter;
};

void PrintTo(const Fault &fault, std::ostream *out)
{
    *out << fault.name;
}

class FaultMatrix : public DeviceFixture, public ::testing::WithParamInterface<Fault>
{
};

TEST_P(FaultMatrix, EndsInTheStateItDescribes)
{
    const Fault &f = GetParam();
    if (f.duringRead) {
        ToggleConnection(face);
        ASSERT_EQ(link.LinkOpen, 1);
    }
    const std::vector<int> selectionsBefore = Selections();
    const Text timeoutBefore = window.TimeoutEdit.Content();
    sim.SetConfig(OtherConfig);
    sim.SetMisbehaviour(f.misbehaviour);

    if (f.duringRead)
        OnReadClicked(face);
    else
        ToggleConnection(face);

    // A broken reply never puts a configuration into the window.
    if (f.duringRead) {
        EXPECT_EQ(Selections(), selectionsBefore);
        EXPECT_EQ(window.TimeoutEdit.Content(), timeoutBefore);
    }
    EXPECT_EQ(window.Messages, f.messages);
    EXPECT_EQ(link.LinkOpen, f.linkOpenAfter);
    ExpectButtonsUsable();
    EXPECT_EQ(window.ReadButton.Caption, "READ");
}

INSTANTIATE_TEST_SUITE_P(
    Device, FaultMatrix,
    ::testing::Values(
        Fault{"Silent", Misbehaviour::Silent, false, {ConnectionFailedMessage}, 0},
        Fault{"WrongCase", Misbehaviour::CapitalSetting, false, {ConnectionFailedMessage}, 0},
        Fault{"NoPrefix", Misbehaviour::NoPrefix, true, {}, 1},
        // Only the part before the pause counts as the reply: too few fields.
        Fault{"SplitReply", Misbehaviour::CutReply, true, {}, 1},
        // The half that arrived is a reply, with too few fields to be used.
        Fault{"HangUpMidReply", Misbehaviour::HangUp, true, {}, 1}),
    [](const auto &info) { return std::string(info.param.name); });

using DeviceFaults = DeviceFixture;

// A reply of 300 bytes: the first 250 make the reply; the rest is dropped.
TEST_F(DeviceFaults, FloodKeepsTheFirst250Bytes)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    sim.SetMisbehaviour(Misbehaviour::TooLong);

    OnReadClicked(face);

    const std::vector<SimEvent> log = sim.Log();
    const auto sent = std::find_if(log.begin(), log.end(), [](const SimEvent &e) { return e.kind == SimEvent::Kind::Reply; });
    ASSERT_NE(sent, log.end());
    ASSERT_GT(sent->text.size(), 250u);
    EXPECT_EQ(window.ReceiveTextEdit.Content(), sent->text.substr(0, 250));
    ExpectConnected();
}

// Zero bytes are left out of a reply; bytes 0x80 to 0xFF are kept.
TEST_F(DeviceFaults, ZeroBytesAreLeftOutAndHighBytesKept)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    sim.SetMisbehaviour(Misbehaviour::ZeroAndHighBytes);

    OnReadClicked(face);

    const std::vector<SimEvent> log = sim.Log();
    const auto sent = std::find_if(log.begin(), log.end(), [](const SimEvent &e) { return e.kind == SimEvent::Kind::Reply; });
    ASSERT_NE(sent, log.end());
    Text expected = sent->text;
    std::erase(expected, '\0');
    ASSERT_NE(expected, sent->text);
    EXPECT_EQ(window.ReceiveTextEdit.Content(), expected);
    EXPECT_NE(window.ReceiveTextEdit.Content().find("\x80\x81\xFE\xFF"), Text::npos);
    // The configuration in it is used: the prefix is there and ten fields.
    EXPECT_EQ(window.TimeoutEdit.Content(), "1000");
}

// Bytes 10 ms apart are one reply: far below the 40 ms that end one.
TEST_F(DeviceFaults, TrickledRepliesStayWhole)
{
    sim.SetMisbehaviour(Misbehaviour::Trickle);
    sim.SetConfig(OtherConfig);

    // On a busy machine the simulator's own thread may stall for 40 ms in the
    // middle of a reply: the line really falls silent there, and the tool is
    // right to end the reply. Such a try does not count.
    const auto stalledInAReply = [this] {
        const std::vector<SimEvent> log = sim.Log();
        return std::any_of(log.begin(), log.end(), [](const SimEvent &e) {
            return e.kind == SimEvent::Kind::Reply && e.longestPause >= std::chrono::milliseconds(40);
        });
    };
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (link.LinkOpen)
            ToggleConnection(face);
        window.Messages.clear();
        sim.ClearLog();
        ToggleConnection(face);
        if (!stalledInAReply())
            break;
    }

    ExpectConnected();
    EXPECT_EQ(window.Com1ParityCombo.Selection(), 1);
    EXPECT_EQ(window.IntervalEdit.Content(), "8\r\n");
    EXPECT_TRUE(window.Messages.empty());
}

// After a hang-up in the middle of a reply the port is closed; the next
// operation reopens it and works again.
TEST_F(DeviceFaults, TheOperationAfterAHangUpReopensThePort)
{
    ToggleConnection(face);
    ASSERT_EQ(link.LinkOpen, 1);
    sim.SetMisbehaviour(Misbehaviour::HangUp);
    OnReadClicked(face);
    ASSERT_TRUE(WaitUntil([&] { return !link.SerialPort.IsOpen(); }));

    sim.SetMisbehaviour(Misbehaviour::None);
    sim.SetConfig(OtherConfig);
    OnReadClicked(face);

    EXPECT_EQ(window.Com1ParityCombo.Selection(), 1);
    EXPECT_EQ(window.TimeoutEdit.Content(), "7");
    ExpectConnected();
    EXPECT_TRUE(window.Messages.empty());
}

TEST_F(DeviceFaults, PortTakenByAnotherProgram)
{
    QSerialPort other;
    other.setPortName(QString::fromStdString(sim.SlavePath()));
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));

    ToggleConnection(face);

    EXPECT_EQ(window.Messages, std::vector<Text>{PortNotOpenMessage});
    ExpectIdleDisconnected();
}

TEST_F(DeviceFaults, LinkRemovedWhileConnected)
{
    ToggleConnection(face);
    ASSERT_EQ(link.LinkOpen, 1);
    sim.RemoveLink();

    OnReadClicked(face);

    EXPECT_EQ(window.Messages, (std::vector<Text>{ReopenFailedMessage, NoReplyMessage}));
    ExpectIdleDisconnected();
}

} // namespace
