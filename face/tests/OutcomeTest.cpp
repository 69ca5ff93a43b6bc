/*
 * Checks that each window operation reports its result as an Outcome value, and that the value
 * matches both the messages the window shows and whether the link stays open. It runs over a table
 * of step and fault pairs. It also checks that READ takes its configuration from the reply as
 * framed, not from what the receive box holds afterwards. For every step but Connect the fault is
 * set on the simulator after connecting. A Qt timer stands in for a window that closes while a
 * command waits for its answer.
 */
#include "DeviceFixture.h"

#include "protocol/Commands.h"
#include "face/Operations.h"
#include "face/Clamp.h"

#include <QTimer>

// Lets googletest print a ConfigRecord in failure messages as its eight channel values, then the
// timeout and the interval, comma-separated.
void PrintTo(const ConfigRecord &record, std::ostream *out)
{
    for (int channel : record.Channels)
        *out << channel << ",";
    *out << record.Timeout << "," << record.Interval;
}

namespace {

enum class Fault { None, Silent, Refusal, PortGone, Closing, NineFields };
enum class Step { Connect, Read, Set, Send };

struct FaultCase
{
    const char *name;
    Step step;
    Fault fault;
    Outcome outcome;
    std::vector<Text> messages;
    bool connectedAfter;
};

// Prints only the case name, which also keeps failure output short.
void PrintTo(const FaultCase &c, std::ostream *out)
{
    *out << c.name;
}

// Each operation meets a fault: what it returns, and what the window says,
// so that a caller never has to read a message or a control to know.
class OutcomeOf : public DeviceFixture, public ::testing::WithParamInterface<FaultCase>
{
protected:
    Outcome Run(Step step)
    {
        switch (step) {
        case Step::Connect: return ToggleConnection(face);
        case Step::Read: return OnReadClicked(face);
        case Step::Set: return OnSetClicked(face);
        case Step::Send: return OnSendClicked(face);
        }
        // Reached only for a Step value outside the four cases the switch handles.
        return Outcome::Done;
    }
};

TEST_P(OutcomeOf, TheOperationSaysWhatHappenedAndTheWindowShowsItsMessage)
{
    const FaultCase &c = GetParam();
    if (c.step != Step::Connect)
        ASSERT_NO_FATAL_FAILURE(Connect());
    window.SendTextEdit.SetContent("hello");

    // Declared for every case, so the stop after the run is harmless when the timer never started.
    QTimer closer;
    switch (c.fault) {
    case Fault::None: break;
    case Fault::Silent: sim.SetMisbehaviour(Misbehaviour::Silent); break;
    case Fault::Refusal: sim.SetMisbehaviour(Misbehaviour::CapitalSetting); break;
    case Fault::PortGone: sim.RemoveLink(); break;
    case Fault::NineFields: sim.SetConfig("9600,none,9600,none,9600,none,9600,none,1000"); break;
    case Fault::Closing:
        sim.SetMisbehaviour(Misbehaviour::Silent);
        // The window closes once the command is on the line.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            // Qt delivers the timeout only while events are processed, so this acts during the
            // operation's waiting. It begins closing only once the simulator has logged a line, so
            // the command is out before the window closes.
            if (!sim.Lines().empty())
                BeginClosing(link);
        });
        closer.start(5);
        break;
    }

    EXPECT_EQ(Run(c.step), c.outcome);
    closer.stop();

    EXPECT_EQ(window.Messages, c.messages);
    EXPECT_EQ(link.LinkOpen, c.connectedAfter);
}

// Connecting maps both a silent device and a refusal to the same connection-failed message.
const Text Refused = ConnectionFailedMessage;

// A port that is gone gives READ and SET two messages, the reopen failure and then the missing
// reply, but gives SEND only the reopen failure. SEND to a silent device still ends Done and
// connected. Each case is named in the test list by its name field.
INSTANTIATE_TEST_SUITE_P(
    Faults, OutcomeOf,
    ::testing::Values(
        FaultCase{"ConnectDone", Step::Connect, Fault::None, Outcome::Done, {}, true},
        FaultCase{"ConnectToASilentDevice", Step::Connect, Fault::Silent, Outcome::NoAnswer, {Refused}, false},
        FaultCase{"ConnectRefused", Step::Connect, Fault::Refusal, Outcome::Refused, {Refused}, false},
        FaultCase{"ConnectToAPortThatIsGone", Step::Connect, Fault::PortGone, Outcome::PortNotOpen, {PortNotOpenMessage}, false},
        FaultCase{"ConnectWhileTheWindowCloses", Step::Connect, Fault::Closing, Outcome::Closing, {}, false},
        FaultCase{"ReadDone", Step::Read, Fault::None, Outcome::Done, {}, true},
        FaultCase{"ReadWithoutAnswer", Step::Read, Fault::Silent, Outcome::NoAnswer, {NoReplyMessage}, false},
        FaultCase{"ReadFromAPortThatIsGone", Step::Read, Fault::PortGone, Outcome::ReopenFailed, {ReopenFailedMessage, NoReplyMessage}, false},
        FaultCase{"ReadWhileTheWindowCloses", Step::Read, Fault::Closing, Outcome::Closing, {}, false},
        FaultCase{"ReadOfNineFields", Step::Read, Fault::NineFields, Outcome::Done, {}, true},
        FaultCase{"SetWithoutAnswer", Step::Set, Fault::Silent, Outcome::NoAnswer, {NoReplyMessage}, false},
        FaultCase{"SetToAPortThatIsGone", Step::Set, Fault::PortGone, Outcome::ReopenFailed, {ReopenFailedMessage, NoReplyMessage}, false},
        FaultCase{"SendToASilentDevice", Step::Send, Fault::Silent, Outcome::Done, {}, true},
        FaultCase{"SendToAPortThatIsGone", Step::Send, Fault::PortGone, Outcome::ReopenFailed, {ReopenFailedMessage}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The configuration READ reports is the one the device sent, as framed, also
// when the receive box changes while READ waits; a reply of nine fields
// gives none and leaves the window as it was.
TEST_F(DeviceFixture, ReadReportsTheFramedConfigurationWhateverTheReceiveBoxHolds)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    sim.SetConfig("115200,odd,4800,even,1200,none,230400,odd,2500,750");
    // Keystrokes in the receive box right after the reply shows, while READ
    // still waits.
    const Text typed = "+++@@@AAA=1200,none,1200,none,1200,none,1200,none,1,2";
    // Every millisecond, once the reply's prefix appears in the receive box, the timer replaces
    // the box with another configuration line. This imitates typing while READ still waits.
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        const Text shown = window.ReceiveTextEdit.Content();
        if (shown.find(CommandPrefix) != Text::npos && shown != typed)
            window.ReceiveTextEdit.SetContent(typed);
    });
    typing.start(1);

    EXPECT_EQ(OnReadClicked(face), Outcome::Done);
    EXPECT_EQ(window.ReceiveTextEdit.Content(), typed);

    ConfigRecord expected;
    // The selections follow the baud and parity tables: 115200 gives 7, odd 1, 4800 2, even 2,
    // 1200 0, none 0, 230400 8.
    expected.Channels = {7, 1, 2, 2, 0, 0, 8, 1};
    expected.Timeout = "2500";
    // The interval keeps the CR LF that ended the reply.
    expected.Interval = "750\r\n";
    ASSERT_TRUE(link.Configuration.has_value());
    EXPECT_EQ(*link.Configuration, expected);
    EXPECT_EQ(Selections(), (std::vector<int>{7, 1, 2, 2, 0, 0, 8, 1}));
    EXPECT_EQ(window.TimeoutEdit.Content(), "2500");

    // Nine fields are too few: Configuration is cleared, and the combos keep the values of the
    // previous read.
    sim.SetConfig("9600,none,9600,none,9600,none,9600,none,1000");
    EXPECT_EQ(OnReadClicked(face), Outcome::Done);
    EXPECT_FALSE(link.Configuration.has_value());
    EXPECT_EQ(Selections(), (std::vector<int>{7, 1, 2, 2, 0, 0, 8, 1}));
}

} // namespace
