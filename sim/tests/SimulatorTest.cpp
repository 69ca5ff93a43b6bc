#include "host/ports/PortFolder.h"
#include "PtyClient.h"
#include "sim/Pace.h"
#include "sim/Simulator.h"
#include "TempPortFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <thread>

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using Kind = SimEvent::Kind;

const Text Setting = "+++@@@AAA=setting\r\n";
const Text Version = "+++@@@AAA=Ver\r\n";
const Text ReadConfig = "+++@@@AAA=?\r\n";
const Text Working = "+++@@@AAA=working\r\n";
const Text SettingReply = "setting ok\r\n";
const Text VersionReply = "TQ-5520 V1.00 (simulator)\r\n";
const Text ConfigReply = "+++@@@AAA=" + DefaultConfig + "\r\n";

std::string LinkTarget(const std::string &link)
{
    std::error_code error;
    return std::filesystem::read_symlink(link, error).string();
}

bool Exists(const std::string &path)
{
    return std::filesystem::is_symlink(path) || std::filesystem::exists(path);
}

// The time count bytes take on the line.
Clock::duration LineTime(std::size_t count)
{
    return ByteTime * static_cast<std::int64_t>(count);
}

std::size_t Count(const std::vector<SimEvent> &log, Kind kind)
{
    return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [&](const SimEvent &e) { return e.kind == kind; }));
}

// Functional checks: the device answers at once, so that a reply is read
// until its bytes are there and no pacing or stall changes what is seen.
class SimulatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim.SetConnectWindow(false);
        sim.SetPaced(false);
        ASSERT_TRUE(sim.Start()) << sim.Error();
        started = Clock::now();
    }

    // Through the link, as the tool opens the port.
    Received Ask(const Text &command, std::size_t expected, std::chrono::milliseconds timeout = 5s)
    {
        return Exchange(sim.LinkPath(), command, expected, timeout);
    }

    Simulator sim;
    Clock::time_point started; // after the power-on of Start()
};

TEST(SimulatorPorts, LinksTheLowestFreeNumberOrTheOneAskedForAndRemovesItAtStop)
{
    Simulator first;
    Simulator second;
    Simulator seventh;
    Simulator clash;
    ASSERT_TRUE(first.Start()) << first.Error();
    ASSERT_TRUE(second.Start()) << second.Error();
    ASSERT_TRUE(seventh.Start(7)) << seventh.Error();
    EXPECT_EQ(first.PortNumber(), 1);
    EXPECT_EQ(second.PortNumber(), 2);
    EXPECT_EQ(seventh.PortNumber(), 7);
    EXPECT_EQ(first.LinkPath(), PortFolder() + "/com1");
    EXPECT_EQ(LinkTarget(first.LinkPath()), first.SlavePath());
    EXPECT_EQ(PortLinkTarget(7), seventh.SlavePath());

    EXPECT_FALSE(clash.Start(2));
    EXPECT_NE(clash.Error().find("COM2"), std::string::npos) << clash.Error();
    EXPECT_EQ(LinkTarget(second.LinkPath()), second.SlavePath());

    first.Stop();
    EXPECT_FALSE(Exists(PortFolder() + "/com1"));
    EXPECT_TRUE(Exists(PortFolder() + "/com2"));
    // The freed number is the lowest free one again.
    ASSERT_TRUE(clash.Start()) << clash.Error();
    EXPECT_EQ(clash.PortNumber(), 1);
}

TEST(SimulatorPorts, TakesOverALinkLeftBehindByADeviceThatIsGone)
{
    std::filesystem::create_directories(PortFolder());
    std::filesystem::create_symlink("/dev/pts/no-such-device", PortFolder() + "/com4");
    Simulator sim;
    ASSERT_TRUE(sim.Start(4)) << sim.Error();
    EXPECT_EQ(LinkTarget(PortFolder() + "/com4"), sim.SlavePath());
    sim.Stop();
    EXPECT_FALSE(Exists(PortFolder() + "/com4"));
}

// A folder another user could have made, or could change, gets no link: the
// tool would not use it, and a link there might be theirs to replace.
TEST(SimulatorPorts, NeverPublishesIntoAFolderItDoesNotOwn)
{
    const struct
    {
        const char *what;
        std::function<void(const std::string &tool, const std::string &ports)> spoil;
        bool needsRoot;
    } cases[] = {
        {"writable by others", [](const std::string &, const std::string &ports) { chmod(ports.c_str(), 0777); }, false},
        {"writable by the group", [](const std::string &tool, const std::string &) { chmod(tool.c_str(), 0770); }, false},
        {"a level is a link",
         [](const std::string &tool, const std::string &) {
             std::filesystem::rename(tool, tool + "-real");
             std::filesystem::create_directory_symlink(tool + "-real", tool);
         },
         false},
        {"another user's", [](const std::string &, const std::string &ports) { ASSERT_EQ(chown(ports.c_str(), 4242, 4242), 0); },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0)
            continue; // only root can give a folder away
        const TempPortFolder folder;
        const std::string ports = PortFolder();
        const std::string tool = std::filesystem::path(ports).parent_path().string();
        c.spoil(tool, ports);
        Simulator sim;
        EXPECT_FALSE(sim.Start(3));
        EXPECT_NE(sim.Error().find(tool), std::string::npos) << sim.Error();
        EXPECT_FALSE(Exists(ports + "/com3"));
    }
}

TEST_F(SimulatorTest, AnswersEachCommand)
{
    const struct
    {
        Text command;
        Text reply;
    } cases[] = {
        {Setting, SettingReply},
        {Version, VersionReply},
        {ReadConfig, ConfigReply},
        {Working, "working ok\r\n"},
        {"hello device\r\n", "echo: hello device\r\n"},
        {"+++@@@AAA=unknown\r\n", "echo: +++@@@AAA=unknown\r\n"},
        // A long terminal line is one line, and its echo one reply.
        {Text(3000, 'x') + "\r\n", "echo: " + Text(3000, 'x') + "\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command.substr(0, 40));
        const Received r = Ask(c.command, c.reply.size());
        EXPECT_EQ(r.bytes, c.reply);
        EXPECT_FALSE(r.hungUp);
    }
    EXPECT_EQ(sim.Lines().back().size(), 3002u);
}

TEST_F(SimulatorTest, StoresAWrittenConfigurationAndReadsItBack)
{
    const Text record = "1200,odd,2400,even,4800,none,230400,odd,0,10000";
    const Text reply = "+++@@@AAA=" + record + "\r\n";
    EXPECT_EQ(Ask("+++@@@AAA=" + record + "\r\n", reply.size()).bytes, reply);
    EXPECT_EQ(sim.Config(), record);
    EXPECT_EQ(Ask(ReadConfig, reply.size()).bytes, reply);

    sim.SetConfig("19200,even,38400,odd,57600,none,115200,even,1,2");
    const Text stored = "+++@@@AAA=19200,even,38400,odd,57600,none,115200,even,1,2\r\n";
    EXPECT_EQ(Ask(ReadConfig, stored.size()).bytes, stored);
}

TEST_F(SimulatorTest, PacesBothWaysAtTheLineSpeedUnlessUnpaced)
{
    const Text line = Text(200, 'p') + "\r\n";
    const Text echo = "echo: " + Text(200, 'p') + "\r\n";

    sim.SetPaced(true);
    const Received paced = Ask(line, echo.size());
    ASSERT_EQ(paced.bytes, echo);
    // The line's bytes reach the device a byte time apart, and the reply's
    // leave it so: however late anything runs, it cannot be quicker.
    EXPECT_GE(paced.Elapsed(), LineTime(line.size() + echo.size() - 1));

    sim.SetPaced(false);
    const Received unpaced = Ask(line, echo.size());
    EXPECT_EQ(unpaced.bytes, echo);
    EXPECT_EQ(unpaced.LargestPiece(), echo.size());
}

TEST_F(SimulatorTest, CatchesUpAfterAStallWithOneWrite)
{
    sim.SetPaced(true);
    sim.SetMisbehaviour(Misbehaviour::TooLong); // 300 bytes, over 300 ms
    const int fd = OpenRaw(sim.LinkPath());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WriteAll(fd, Version));
    const Received first = ReadReply(fd, 1);
    ASSERT_FALSE(first.bytes.empty());
    // The device is held up for 200 ms as it logs the next line, which it
    // takes in while it sends: it falls behind its deadlines.
    sim.WaitForLog(
        [&](const auto &) {
            WriteAll(fd, "\n");
            std::this_thread::sleep_for(200ms);
            return true;
        },
        5s);
    const Received rest = ReadReply(fd, 300 - first.bytes.size());
    close(fd);
    ASSERT_GE(rest.bytes.size(), 300 - first.bytes.size());
    // The bytes that fell due meanwhile go out together.
    EXPECT_GE(rest.LargestPiece(), std::min<std::size_t>(100, 300 - first.bytes.size()));
}

TEST_F(SimulatorTest, LogsEachLineBetweenAnOpenAndACloseOfThePort)
{
    const Text lines[] = {Setting, "abc\r\n"};
    const Text replies[] = {SettingReply, "echo: abc\r\n"};
    for (std::size_t i = 0; i < 2; ++i) {
        const int fd = OpenRaw(sim.LinkPath());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(sim.WaitForEvents(Kind::Opened, i + 1));
        ASSERT_TRUE(WriteAll(fd, lines[i]));
        EXPECT_EQ(ReadReply(fd, replies[i].size()).bytes, replies[i]);
        close(fd);
        ASSERT_TRUE(sim.WaitForEvents(Kind::Closed, i + 1));
    }

    const std::vector<SimEvent> log = sim.Log();
    std::vector<Kind> kinds;
    for (const SimEvent &e : log)
        kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Opened, Kind::Line, Kind::Reply, Kind::Closed, Kind::Opened, Kind::Line,
                                        Kind::Reply, Kind::Closed}));
    EXPECT_TRUE(std::is_sorted(log.begin(), log.end(), [](const auto &a, const auto &b) { return a.time < b.time; }));
    EXPECT_EQ(sim.Lines(), (std::vector<Text>{Setting, "abc\r\n"}));
    EXPECT_EQ(log[2].text, SettingReply);

    // A line is complete only with its LF, however it is split on the way.
    const int fd = OpenRaw(sim.SlavePath());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WriteAll(fd, "+++@@@AAA="));
    EXPECT_FALSE(sim.WaitForLog([](const auto &log) { return Count(log, Kind::Line) > 2; }, 300ms));
    ASSERT_TRUE(WriteAll(fd, "Ver\r\n"));
    EXPECT_EQ(ReadReply(fd, VersionReply.size()).bytes, VersionReply);
    close(fd);
    EXPECT_EQ(sim.Lines().back(), Version);

    sim.ClearLog();
    EXPECT_TRUE(sim.Log().empty());
}

TEST_F(SimulatorTest, ConnectWindowClosesAndRestartsAtPowerCycle)
{
    sim.SetConnectWindow(true, 2s);
    // Surely past the window that began at Start().
    std::this_thread::sleep_until(started + 2s + 100ms);
    // The setting command meets silence: the version's answer comes alone,
    // and the device answers in order.
    EXPECT_EQ(Ask(Setting + Version, VersionReply.size()).bytes, VersionReply);
    EXPECT_FALSE(sim.InSettingMode());

    sim.PowerCycle();
    EXPECT_EQ(Ask(Setting, SettingReply.size()).bytes, SettingReply);
    EXPECT_TRUE(sim.InSettingMode());
    EXPECT_EQ(Ask(Working, 12).bytes, "working ok\r\n");
    EXPECT_FALSE(sim.InSettingMode());
    // A refusal changes only what goes out on the line.
    sim.SetMisbehaviour(Misbehaviour::CapitalSetting);
    EXPECT_EQ(Ask(Setting, SettingReply.size()).bytes, "Setting ok\r\n");
    EXPECT_TRUE(sim.InSettingMode());
}

struct MisbehaviourCase
{
    Misbehaviour m;
    Text command;
    std::size_t expected; // bytes to wait for
    std::function<void(const Received &)> check;
};

TEST_F(SimulatorTest, MisbehavesAsTold)
{
    const Text binary = Text(1, '\0') + "setting ok \x80\x81\xFE\xFF" + Text(1, '\0') + "\xB4\xAE\xBF\xDA\r\n";
    const MisbehaviourCase cases[] = {
        {Misbehaviour::CapitalSetting, Setting, 12, [](const Received &r) { EXPECT_EQ(r.bytes, "Setting ok\r\n"); }},
        {Misbehaviour::CapitalSetting, Version, VersionReply.size(),
         [](const Received &r) { EXPECT_EQ(r.bytes, VersionReply); }},
        {Misbehaviour::NoPrefix, ReadConfig, DefaultConfig.size() + 2,
         [](const Received &r) { EXPECT_EQ(r.bytes, DefaultConfig + "\r\n"); }},
        // Silence to the read: the version's answer comes alone.
        {Misbehaviour::NoConfigReply, ReadConfig + Version, VersionReply.size(),
         [](const Received &r) { EXPECT_EQ(r.bytes, VersionReply); }},
        {Misbehaviour::NoConfigReply, Setting, 12, [](const Received &r) { EXPECT_EQ(r.bytes, SettingReply); }},
        {Misbehaviour::CutReply, ReadConfig, ConfigReply.size(),
         [](const Received &r) {
             ASSERT_EQ(r.bytes, ConfigReply);
             EXPECT_GE(r.GapBefore(ConfigReply.size() / 2), 200ms);
         }},
        {Misbehaviour::TooLong, Version, 300,
         [](const Received &r) {
             EXPECT_EQ(r.bytes.size(), 300u);
             EXPECT_TRUE(r.bytes.starts_with("TQ-5520 V1.00 (simulator) 0123")) << r.bytes;
             EXPECT_TRUE(r.bytes.ends_with("\r\n"));
         }},
        {Misbehaviour::ZeroAndHighBytes, Setting, binary.size(),
         [&](const Received &r) { EXPECT_EQ(r.bytes, binary); }},
        {Misbehaviour::Trickle, Setting, 12,
         [](const Received &r) {
             ASSERT_EQ(r.bytes, SettingReply);
             EXPECT_GE(r.Elapsed(), 11 * 10ms);
         }},
    };
    for (const MisbehaviourCase &c : cases) {
        SCOPED_TRACE(std::string(MisbehaviourName(c.m)) + " " + c.command);
        sim.SetMisbehaviour(c.m);
        c.check(Ask(c.command, c.expected));
    }

    // Nothing at all: only waiting shows it, and a slow device only makes it
    // more silent.
    sim.SetMisbehaviour(Misbehaviour::Silent);
    EXPECT_EQ(Ask(Setting + Version, 1, 300ms).bytes, "");
}

TEST_F(SimulatorTest, MisbehavesOnlyForTheGivenLine)
{
    sim.SetMisbehaviour(Misbehaviour::Silent, Version);
    EXPECT_EQ(Ask(Version + Setting, SettingReply.size()).bytes, SettingReply);
    // The first version command is answered, the second not; the version
    // is the device's own.
    sim.SetVersion("V2");
    sim.SetMisbehaviour(Misbehaviour::Silent, Version, 1);
    EXPECT_EQ(Ask(Version + Version + Setting, 4 + SettingReply.size()).bytes, "V2\r\n" + SettingReply);
}

// The log tells a reply's own pauses, so that a reader that ended the reply
// there is not blamed for it.
TEST_F(SimulatorTest, LogsTheLongestPauseInsideAReply)
{
    const auto loggedPause = [this] {
        const std::vector<SimEvent> log = sim.TakeLog();
        const auto sent = std::find_if(log.begin(), log.end(), [](const SimEvent &e) { return e.kind == Kind::Reply; });
        return sent == log.end() ? -1ms : std::chrono::duration_cast<std::chrono::milliseconds>(sent->longestPause);
    };
    sim.SetMisbehaviour(Misbehaviour::CutReply);
    ASSERT_EQ(Ask(ReadConfig, ConfigReply.size()).bytes, ConfigReply);
    ASSERT_TRUE(sim.WaitForEvents(Kind::Reply));
    EXPECT_GE(loggedPause(), 200ms);

    sim.SetMisbehaviour(Misbehaviour::Trickle);
    ASSERT_EQ(Ask(Setting, SettingReply.size()).bytes, SettingReply);
    ASSERT_TRUE(sim.WaitForEvents(Kind::Reply));
    EXPECT_GE(loggedPause(), 10ms);
}

TEST_F(SimulatorTest, HangsUpMidReplyAndComesBackOnANewPort)
{
    sim.SetMisbehaviour(Misbehaviour::HangUp);
    const Received r = Ask(ReadConfig, ConfigReply.size());
    EXPECT_TRUE(r.hungUp);
    ASSERT_TRUE(sim.WaitForEvents(Kind::HungUp));
    // The hang-up discards what the reader had not taken yet, as on a real
    // port, so only the device's log tells how far the reply got.
    const std::vector<SimEvent> log = sim.Log();
    const auto sent = std::find_if(log.begin(), log.end(), [](const SimEvent &e) { return e.kind == Kind::Reply; });
    ASSERT_NE(sent, log.end());
    EXPECT_FALSE(sent->text.empty());
    EXPECT_LT(sent->text.size(), ConfigReply.size());
    EXPECT_TRUE(ConfigReply.starts_with(sent->text));
    EXPECT_TRUE(sent->text.starts_with(r.bytes));

    EXPECT_EQ(LinkTarget(sim.LinkPath()), sim.SlavePath());
    sim.SetMisbehaviour(Misbehaviour::None);
    EXPECT_EQ(Ask(Setting, SettingReply.size()).bytes, SettingReply);
}

TEST_F(SimulatorTest, RemovesItsLinkButKeepsServingThePty)
{
    sim.SetMisbehaviour(Misbehaviour::RemoveLink);
    EXPECT_EQ(Ask(Setting, SettingReply.size()).bytes, SettingReply);
    // Right after the reply's last byte.
    const auto end = Clock::now() + 5s;
    while (Exists(sim.LinkPath()) && Clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(Exists(sim.LinkPath()));
    sim.SetMisbehaviour(Misbehaviour::None);
    EXPECT_EQ(Exchange(sim.SlavePath(), Version, VersionReply.size()).bytes, VersionReply);

    // A link of the same name made by somebody else afterwards stays.
    std::filesystem::create_symlink("/dev/null", sim.LinkPath());
    sim.Stop();
    EXPECT_EQ(LinkTarget(sim.LinkPath()), "/dev/null");
}

TEST_F(SimulatorTest, StopCutsALongReplyShort)
{
    sim.SetMisbehaviour(Misbehaviour::Trickle);
    const int fd = OpenRaw(sim.SlavePath());
    ASSERT_GE(fd, 0);
    // The echo takes ten seconds at 10 ms a byte.
    ASSERT_TRUE(WriteAll(fd, Text(1000, 'x') + "\r\n"));
    EXPECT_FALSE(ReadReply(fd, 1).bytes.empty());
    const std::string link = sim.LinkPath();
    const auto start = Clock::now();
    sim.Stop();
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_FALSE(Exists(link));
    close(fd);
}

// How a writer of a long line ends.
enum class LineEnd
{
    FlushSoon,          // flushes its output 100 ms after the write, long before the line's 833 ms
    FlushAfterLineTime, // flushes once the line has had its time on the line
    CloseAndReopen,     // closes the port at once, then opens it again
};

struct LineCase
{
    const char *what;
    bool paced;
    LineEnd end;
    bool whole; // the device got the whole line
};

TEST(SimulatorLine, AFlushLosesWhatIsNotThroughYetOnAPacedLine)
{
    const LineCase cases[] = {
        {"paced, flushed soon", true, LineEnd::FlushSoon, false},
        {"unpaced, flushed soon", false, LineEnd::FlushSoon, true},
        {"paced, flushed after the line's time", true, LineEnd::FlushAfterLineTime, true},
        {"paced, closed at once", true, LineEnd::CloseAndReopen, true},
    };
    // 833 ms on a 9600-baud line.
    const Text line = Text(798, 'x') + "\r\n";
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.what);
        Simulator sim;
        sim.SetConnectWindow(false);
        sim.SetPaced(c.paced);
        ASSERT_TRUE(sim.Start()) << sim.Error();
        int fd = OpenRaw(sim.SlavePath());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(sim.WaitForEvents(Kind::Opened));

        ASSERT_TRUE(WriteAll(fd, line));
        const auto written = Clock::now();
        switch (c.end) {
        case LineEnd::FlushSoon:
            std::this_thread::sleep_until(written + 100ms);
            tcflush(fd, TCOFLUSH);
            // Ends whatever part of the line got through.
            ASSERT_TRUE(WriteAll(fd, "\r\n"));
            break;
        case LineEnd::FlushAfterLineTime:
            std::this_thread::sleep_until(written + LineTime(line.size()) + 500ms);
            tcflush(fd, TCOFLUSH);
            break;
        case LineEnd::CloseAndReopen:
            close(fd);
            ASSERT_TRUE(sim.WaitForEvents(Kind::Closed));
            // The tool's open flushes the port, which must not take back what
            // was sent before the close.
            fd = OpenRaw(sim.SlavePath());
            ASSERT_GE(fd, 0);
            break;
        }
        ASSERT_TRUE(sim.WaitForEvents(Kind::Line));
        const Text got = sim.Lines().front();
        if (c.whole) {
            EXPECT_EQ(got, line);
        } else {
            EXPECT_LT(got.size(), line.size());
            EXPECT_EQ(got, Text(got.size() - 2, 'x') + "\r\n");
        }
        close(fd);
    }
}

} // namespace
