// The window's trace (--trace) against the simulated device over a real pty:
// what the window sent and got, byte for byte, and the device's misbehaviours
// as the trace shows them.

#include "face/Face.h"
#include "face/MemoryWindow.h"
#include "face/Messages.h"
#include "face/Operations.h"
#include "face/Routines.h"
#include "face/WindowTrace.h"
#include "protocol/Commands.h"
#include "protocol/Link.h"
#include "sim/Simulator.h"
#include "TraceLines.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Reads a whole file into a string. A path that cannot be opened yields an empty string, as the
// default path does before a test sets one.
std::string Read(const std::string &path)
{
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// "BEGIN OpenPort", "END OpenPort Done", ... in order.
std::vector<std::string> Steps(const std::vector<TracedLine> &lines)
{
    std::vector<std::string> steps;
    // TX, RX, SILENCE and other kinds are dropped, which leaves only the sequence of steps and how
    // each ended.
    for (const TracedLine &line : lines) {
        if (line.Kind == "BEGIN" || line.Kind == "END")
            steps.push_back(line.Kind + " " + line.Rest);
    }
    return steps;
}

// The window in memory on a device that answers at once; its messages are
// recorded with the READ button's caption at the moment each was shown.
class WindowTraceTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place with a unique suffix, so each run gets a folder of
        // its own for trace files.
        char name[] = "/tmp/tq5520-window-trace-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        sim.SetConnectWindow(false);
        sim.SetPaced(false);
        // The simulator starts as port number 40, which the trace names COM40. The link is pointed
        // at that number before its line settings are applied.
        ASSERT_TRUE(sim.Start(40)) << sim.Error();
        link.SerialPort.SetPortNumber(sim.PortNumber());
        SetLineSettings(link);
    }

    void TearDown() override
    {
        // The trace is destroyed first so that it finishes writing before the port closes and
        // before its folder and file are removed.
        trace.reset();
        link.SerialPort.Close();
        std::filesystem::remove_all(folder);
    }

    void Trace(const std::string &file)
    {
        WindowOptions options;
        options.TraceFile = file;
        // emplace destroys any previous trace before building the new one, so only one trace
        // writes at a time.
        trace.emplace(face, options);
    }

    // The trace as written so far; every line must parse.
    std::vector<TracedLine> Traced()
    {
        std::vector<std::string> unparsed;
        // Lines that fail to parse are reported as non-fatal failures, and the parsed ones are
        // still returned.
        const std::vector<TracedLine> lines = ParseTrace(Read(path), unparsed);
        for (const std::string &line : unparsed)
            ADD_FAILURE() << "does not parse: " << line;
        return lines;
    }

    // Waits until the trace holds a line of the kind whose rest is given
    // (count of them at least).
    bool TraceHas(const std::string &kind, const std::string &rest, std::size_t count = 1)
    {
        // Rereads and reparses the whole file on each poll, since the trace grows while the
        // operation runs.
        return WaitUntil([&] {
            const std::vector<TracedLine> lines = Traced();
            return std::size_t(std::count_if(lines.begin(), lines.end(), [&](const TracedLine &line) {
                       return line.Kind == kind && line.Rest == rest;
                   })) >= count;
        });
    }

    std::string folder;
    std::string path = "/nonexistent";
    Simulator sim;
    PortDirectory ports;
    // Declared before window so the callback pushes into a vector that already exists. ports,
    // window, link and face follow in the order in which each is built from the ones before it.
    std::vector<Text> captionsAtMessages;
    // Runs for each message shown and records the READ caption at that moment, so a test can tell
    // whether the message came during READ or after it.
    MemoryWindow window{[this](const Text &) { captionsAtMessages.push_back(window.ReadButton.Caption); }};
    Link link{ports};
    Face face{window.View(), link, ports};
    std::optional<WindowTrace> trace;
};

// Every byte the window sent and got is in the trace, in order, on its port,
// and each step with how it ended.
TEST_F(WindowTraceTest, HoldsTheConnectionByteForByte)
{
    path = folder + "/trace.txt";
    Trace(path);
    ::Run(Routine::ToggleConnection, face);
    ASSERT_TRUE(link.LinkOpen);
    ::Run(Routine::OnReadClicked, face);
    // The quotes and the bytes above 0x7F check that the trace keeps the sent line byte for byte.
    window.SendTextEdit.SetContent("hello \"device\" \xB4\xAE");
    ::Run(Routine::OnSendClicked, face);
    ASSERT_TRUE(WaitUntil([&] { return window.ReceiveTextEdit.Content().rfind("echo: ", 0) == 0; }));
    ::Run(Routine::ToggleConnection, face);
    ASSERT_FALSE(link.LinkOpen);
    trace.reset(); // writes what is left

    const std::vector<TracedLine> lines = Traced();
    ASSERT_FALSE(lines.empty());
    // START comes first, and every later line must name the simulator's port.
    EXPECT_EQ(lines.front().Kind, "START");
    EXPECT_EQ(lines.front().Rest.rfind("\"tq5520 ", 0), 0u) << lines.front().Rest;
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].Port, "COM40") << lines[i].Kind;
    // The TX lines joined must equal all the lines the device got, and the RX lines all its
    // replies, so nothing is lost or added.
    EXPECT_EQ(TracedBytes(lines, "TX"), sim.Bytes(SimEvent::Kind::Line));
    EXPECT_EQ(TracedBytes(lines, "RX"), sim.Bytes(SimEvent::Kind::Reply));
    EXPECT_NE(TracedBytes(lines, "TX").find("hello \"device\" \xB4\xAE\r\n"), std::string::npos);
    // Connecting traces four steps: OpenPort, EnterSetting, Version and ReadConfiguration. READ
    // adds one ReadConfiguration, SEND adds a SendLine and disconnecting adds LeaveSetting, each
    // ending Done.
    EXPECT_EQ(Steps(lines), (std::vector<std::string>{
                                "BEGIN OpenPort", "END OpenPort Done", "BEGIN EnterSetting", "END EnterSetting Done",
                                "BEGIN Version", "END Version Done", "BEGIN ReadConfiguration",
                                "END ReadConfiguration Done", "BEGIN ReadConfiguration", "END ReadConfiguration Done",
                                "BEGIN SendLine", "END SendLine Done", "BEGIN LeaveSetting", "END LeaveSetting Done"}));
    // Each reply ends by silence, told with its length.
    std::size_t replies = 0;
    for (const SimEvent &event : sim.Log()) {
        if (event.kind == SimEvent::Kind::Reply) {
            ++replies;
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const TracedLine &line) {
                return line.Kind == "SILENCE" && line.Rest == std::to_string(event.text.size());
            })) << event.text;
        }
    }
    // The count adds that no SILENCE line stands without a reply.
    EXPECT_EQ(std::size_t(std::count_if(lines.begin(), lines.end(),
                                        [](const TracedLine &line) { return line.Kind == "SILENCE"; })),
              replies);
    // A trace that keeps working shows no message.
    EXPECT_TRUE(window.Messages.empty());
}

// The lines from one TX of the command to the end of the trace.
std::vector<TracedLine> After(const std::vector<TracedLine> &lines, const Text &command)
{
    // Searches from the end, so the segment starts at the last TX of that command. An empty result
    // means the command never went out.
    for (std::size_t i = lines.size(); i > 0; --i) {
        if (lines[i - 1].Kind == "TX" && lines[i - 1].Bytes == command)
            return std::vector<TracedLine>(lines.begin() + std::ptrdiff_t(i - 1), lines.end());
    }
    return {};
}

std::vector<TracedLine> OfKind(const std::vector<TracedLine> &lines, const std::string &kind)
{
    std::vector<TracedLine> of;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(of),
                 [&](const TracedLine &line) { return line.Kind == kind; });
    return of;
}

// What each misbehaviour of the device looks like in the trace.
TEST_F(WindowTraceTest, ShowsTheDevicesMisbehaviours)
{
    const struct
    {
        const char *name;
        Misbehaviour misbehaviour;
        bool duringRead; // false: while connecting
        // None of the checks here uses the lines passed in. Each rereads the trace once TraceHas
        // has seen the line it waits for.
        std::function<void(WindowTraceTest &, const std::vector<TracedLine> &)> check;
    } cases[] = {
        {"silent: the offer goes out, nothing comes back", Misbehaviour::Silent, false,
         [](WindowTraceTest &t, const std::vector<TracedLine> &) {
             ASSERT_TRUE(t.TraceHas("END", "EnterSetting NoAnswer"));
             const std::vector<TracedLine> lines = t.Traced();
             // Only the offer went out: connecting stopped after EnterSetting got no answer.
             EXPECT_EQ(TracedBytes(lines, "TX"), EnterSettingCommand);
             EXPECT_TRUE(OfKind(lines, "RX").empty());
             EXPECT_TRUE(OfKind(lines, "SILENCE").empty());
         }},
        {"trickle: one reply in many reads, 10 ms apart", Misbehaviour::Trickle, false,
         [](WindowTraceTest &t, const std::vector<TracedLine> &) {
             ASSERT_TRUE(t.TraceHas("END", "ReadConfiguration Done"));
             const std::vector<TracedLine> lines = t.Traced();
             for (const Text &command : {EnterSettingCommand, VersionCommand, ReadConfigCommand}) {
                 std::vector<TracedLine> reply = After(lines, command);
                 // Cuts each reply after its first SILENCE line, which ends the reply to that
                 // command.
                 reply.resize(std::find_if(reply.begin(), reply.end(),
                                           [](const TracedLine &line) { return line.Kind == "SILENCE"; }) -
                              reply.begin() + 1);
                 const std::vector<TracedLine> reads = OfKind(reply, "RX");
                 const std::size_t length = TracedBytes(reply, "RX").size();
                 // More than one RX line shows that the reply came in several reads.
                 ASSERT_GT(reads.size(), 1u) << command;
                 // The SILENCE line carries the total length of the reply's RX bytes.
                 EXPECT_EQ(reply.back().Kind, "SILENCE");
                 EXPECT_EQ(reply.back().Rest, std::to_string(length)) << command;
                 // By its deadlines, byte k is never out before k × 10 ms.
                 EXPECT_GE(reads.back().Micros() - reads.front().Micros(), (long long)(length - 1) * 10000 - 2000);
             }
         }},
        {"cut: 300 ms of silence, two replies", Misbehaviour::CutReply, true,
         [](WindowTraceTest &t, const std::vector<TracedLine> &) {
             // Waits for two SILENCE lines of 30: the reply arrives as two 30-byte parts, 60 bytes
             // in all.
             ASSERT_TRUE(t.TraceHas("SILENCE", "30", 2));
             const std::vector<TracedLine> reply = After(t.Traced(), ReadConfigCommand);
             const std::vector<TracedLine> ends = OfKind(reply, "SILENCE");
             ASSERT_EQ(ends.size(), 2u);
             const auto end = std::find_if(reply.begin(), reply.end(),
                                           [](const TracedLine &line) { return line.Kind == "SILENCE"; });
             const auto resumed = std::find_if(end, reply.end(), [](const TracedLine &line) { return line.Kind == "RX"; });
             ASSERT_NE(resumed, reply.end());
             // The gap runs from the last RX before the first silence to the first RX after it.
             // The bound of 250 ms leaves slack under the 300 ms the case name gives.
             EXPECT_GE(resumed->Micros() - std::prev(end)->Micros(), 250000);
             EXPECT_EQ(TracedBytes(reply, "RX").size(), 60u);
         }},
        {"long: the cap at 250, the reply of 300", Misbehaviour::TooLong, true,
         [](WindowTraceTest &t, const std::vector<TracedLine> &) {
             ASSERT_TRUE(t.TraceHas("SILENCE", "300"));
             const std::vector<TracedLine> reply = After(t.Traced(), ReadConfigCommand);
             std::vector<std::string> kinds;
             for (const TracedLine &line : reply) {
                 // RX lines are left out and runs of one kind are collapsed, so the sequence shows
                 // that the cap came before the silence that ended the reply.
                 if (line.Kind != "RX" && (kinds.empty() || kinds.back() != line.Kind))
                     kinds.push_back(line.Kind);
             }
             EXPECT_EQ(kinds, (std::vector<std::string>{"TX", "CAP", "SILENCE", "END"}));
             // The cap line names 250, while SILENCE reports all 300 bytes of the reply.
             EXPECT_EQ(OfKind(reply, "CAP").front().Rest, "250");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own file, named by its index in the table, e.g. 0.txt for the first
        // case.
        path = folder + "/" + std::to_string(&c - cases) + ".txt";
        Trace(path);
        // For read cases the device behaves while connecting, so the misbehaviour meets only the
        // READ.
        sim.SetMisbehaviour(Misbehaviour::None);
        if (c.duringRead) {
            ::Run(Routine::ToggleConnection, face);
            ASSERT_TRUE(link.LinkOpen);
        }
        sim.SetMisbehaviour(c.misbehaviour);
        ::Run(c.duringRead ? Routine::OnReadClicked : Routine::ToggleConnection, face);
        c.check(*this, Traced());
        // A case that left the link open is disconnected with a well-behaved device, so the next
        // case starts from a closed link.
        if (link.LinkOpen) {
            sim.SetMisbehaviour(Misbehaviour::None);
            ::Run(Routine::ToggleConnection, face);
        }
        window.Messages.clear();
        // Ends this case's trace before the next case opens its file.
        trace.reset();
    }
}

// A trace that stops in the middle of an exchange is said once, after the
// operation: the box holds nothing up. One that cannot be had is said at once.
TEST_F(WindowTraceTest, ATraceThatStopsIsSaidOnceWhenTheOperationIsOver)
{
    path = folder + "/fifo";
    // A FIFO lets the test make the trace's reader disappear in the middle of the writing.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // O_NONBLOCK lets this open return even though no writer exists yet. With the reader present,
    // the trace can then open the FIFO for writing.
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    Trace(path);
    ::Run(Routine::ToggleConnection, face);
    ASSERT_TRUE(link.LinkOpen);
    // The reader goes away while the reply trickles in.
    sim.SetMisbehaviour(Misbehaviour::Trickle);
    // Closes the reader from another thread as soon as the device has the READ command, while the
    // trickled reply is still coming in.
    std::thread away([&] {
        sim.WaitForLog(
            [](const std::vector<SimEvent> &log) {
                return std::any_of(log.begin(), log.end(), [](const SimEvent &event) {
                    return event.kind == SimEvent::Kind::Line && event.text == ReadConfigCommand;
                });
            },
            10s);
        close(reader);
    });
    ::Run(Routine::OnReadClicked, face);
    away.join();
    ASSERT_EQ(window.Messages.size(), 1u);
    // The message must start with the fixed text and the path. Whatever follows them is not
    // compared.
    EXPECT_EQ(window.Messages.front().rfind("Trace stopped!\r\n\r\n" + path + ": ", 0), 0u) << window.Messages.front();
    EXPECT_EQ(captionsAtMessages, std::vector<Text>{"READ"}); // not "READ  ": READ was over
    EXPECT_EQ(window.TimeoutEdit.Content(), "1000");
    ::Run(Routine::OnReadClicked, face);
    // A second READ adds no message: the stopped trace is reported only once.
    EXPECT_EQ(window.Messages.size(), 1u);

    // Options a trace cannot start with are reported by the constructor itself, before any
    // operation runs.
    const struct
    {
        WindowOptions options;
        std::string said;
    } refused[] = {
        {{folder + "/missing/trace.txt", ""}, "Trace not started!\r\n\r\n" + folder + "/missing/trace.txt: "},
        {{"", "--trace needs a FILE"}, "Trace not started!\r\n\r\n--trace needs a FILE"},
    };
    for (const auto &c : refused) {
        window.Messages.clear();
        trace.reset();
        // The reset above destroys the previous trace first, so the message can only come from
        // this construction.
        trace.emplace(face, c.options);
        ASSERT_EQ(window.Messages.size(), 1u);
        EXPECT_EQ(window.Messages.front().rfind(c.said, 0), 0u) << window.Messages.front();
    }
}

} // namespace
