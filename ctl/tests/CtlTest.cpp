// tq5520ctl as a script runs it, against the simulated device over a pty.

#include "ProgramRun.h"
#include "protocol/Commands.h"
#include "sim/Simulator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The program started as a shell starts it: output (stdout and stderr) on the
// given descriptor, or this process's; SIGHUP ignored when asked, as nohup
// does; every other signal at its default, SIGPIPE included.
pid_t Spawn(const std::vector<std::string> &arguments, int output = -1, bool ignoreHangUp = false)
{
    std::vector<std::string> all = {TQ5520CTL};
    if (ignoreHangUp)
        all = {"/bin/sh", "-c", "trap '' HUP; exec \"$0\" \"$@\"", TQ5520CTL};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output >= 0) {
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigfillset(&defaults);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// The exit status as a shell gives it (128 + n after signal n); -1 when the
// program has not ended within the limit, and it is killed.
int WaitFor(pid_t pid, std::chrono::seconds limit = 120s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (ended < 0 || std::chrono::steady_clock::now() >= end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(10ms);
    }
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
        return FileIn(folder, name, content);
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
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "version: TQ-5520 V1.00 (simulator)\n"
                     "com1: 9600,none\ncom2: 9600,none\ncom3: 9600,none\ncom4: 9600,none\n"
                     "timeout: 1000\ninterval: 500\n");
    EXPECT_EQ(Lines(), (std::vector<Text>{EnterSettingCommand, VersionCommand, ReadConfigCommand, LeaveSettingCommand}));
}

TEST_F(Ctl, ReadAsJsonAndIntoAFileThatSetTakesBack)
{
    sim.SetConfig(OtherRecord);
    const std::string saved = File("one.json");
    const Result r = Run({"read", "--port", "COM40", "--json", "--out", saved});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Read(saved), r.Out);
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(r.Out)).object();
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
    EXPECT_EQ(set.Status, 0) << set.Err;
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
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(sim.Config(), "115200,even,57600,even,1200,none,230400,even,3000,9");
    // Without the read-back: setting, version, configuration, write, working.
    EXPECT_EQ(Lines().size(), 5u);
    EXPECT_TRUE(EndedInWorkingMode());
}

TEST_F(Ctl, SendPrintsTheAnswer)
{
    const Result r = Run({"send", "--port", "COM40", "hello device"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "echo: hello device\r\n");
    EXPECT_EQ(Lines()[3], "hello device\r\n");
    EXPECT_TRUE(EndedInWorkingMode());
}

TEST_F(Ctl, PortsListsTheSimulatorsPort)
{
    const Result r = Run({"ports"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("COM40\t"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find(sim.SlavePath()), std::string::npos) << r.Out;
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
        // Cut at 1 MiB, this file would be the good one.
        {{"set", "--port", "COM40", "--from", File("long.json", Read(good) + std::string(1 << 20, ' ') + "junk")},
         "longer than 1 MiB"},
        {{"frobnicate"}, "unknown command"},
    };
    for (const auto &c : cases) {
        const Result r = Run(c.arguments);
        EXPECT_EQ(r.Status, 2) << c.said;
        EXPECT_NE(r.Err.find(c.said), std::string::npos) << r.Err;
    }
    EXPECT_TRUE(sim.Log().empty());
    EXPECT_EQ(sim.Config(), DefaultConfig);
}

// Status 3, and the message says what the system said.
TEST_F(Ctl, APortThatCannotBeOpenedIsStatusThreeAndSaysWhy)
{
    // A port-folder link to something that is no terminal.
    const std::string notATerminal = std::filesystem::path(sim.LinkPath()).parent_path().string() + "/com41";
    ASSERT_EQ(symlink("/dev/null", notATerminal.c_str()), 0);
    QSerialPort other;
    other.setPortName(QString::fromStdString(sim.SlavePath()));
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    const struct
    {
        const char *port;
        std::string said;
    } cases[] = {
        {"COM99", "tq5520ctl: COM99 cannot be opened: there is no such port (tq5520ctl ports lists them)\n"},
        // Qt's serial port holds the port's lock file too: its process is named.
        {"COM40", "tq5520ctl: COM40 cannot be opened: it is in use by another program"},
        {"COM41", "tq5520ctl: COM41 cannot be opened: it is no serial port\n"},
    };
    for (const auto &c : cases) {
        const Result r = Run({"read", "--port", c.port});
        EXPECT_EQ(r.Status, 3) << c.port;
        EXPECT_TRUE(r.Err.starts_with(c.said)) << r.Err;
        EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
    }
    unlink(notATerminal.c_str());
    EXPECT_TRUE(sim.Lines().empty());
}

// The line goes while the tool waits for an answer (an adapter pulled out;
// here the simulator's pseudo-terminal closes): 3, and the message says why.
TEST_F(Ctl, APortLostWhileWaitingForTheAnswerIsStatusThree)
{
    sim.SetMisbehaviour(Misbehaviour::Silent);
    QProcess program;
    program.start(QStringLiteral(TQ5520CTL), Arguments({"read", "--port", "COM40"}));
    ASSERT_TRUE(sim.WaitForEvents(SimEvent::Kind::Line, 1, 60s));
    sim.Stop();
    const Result r = Collect(program);
    EXPECT_EQ(r.Status, 3) << r.Err;
    EXPECT_NE(r.Err.find("tq5520ctl: COM40 was lost: the line was hung up"), std::string::npos) << r.Err;
}

// A device that does not answer, refuses setting mode or gives an incomplete
// configuration: status 1, nothing written, and a device that may have
// entered setting mode (it answered the command, accepted or not) is sent
// back to working mode. One that stayed silent to it is not.
TEST_F(Ctl, ADeviceThatFailsIsStatusOneAndNothingIsWritten)
{
    const struct
    {
        const char *what;
        Misbehaviour misbehaviour;
        Text onlyFor;
        bool sentBack;
    } cases[] = {
        {"silent", Misbehaviour::Silent, {}, false},
        {"Setting", Misbehaviour::CapitalSetting, {}, true},
        {"setting cut by a pause", Misbehaviour::CutReply, EnterSettingCommand, true},
        {"no version", Misbehaviour::Silent, VersionCommand, true},
        {"configuration without prefix", Misbehaviour::NoPrefix, ReadConfigCommand, true},
        {"configuration cut", Misbehaviour::CutReply, ReadConfigCommand, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sim.SetMisbehaviour(c.misbehaviour, c.onlyFor);
        sim.PowerCycle();
        sim.ClearLog();
        const Result r = Run({"set", "--port", "COM40", "--timeout", "42"});
        EXPECT_EQ(r.Status, 1) << r.Err;
        EXPECT_FALSE(r.Err.empty());
        EXPECT_EQ(sim.Config(), DefaultConfig);
        for (const Text &line : sim.Lines())
            EXPECT_EQ(line.find(",42"), Text::npos) << line;
        EXPECT_EQ(EndedInWorkingMode(), c.sentBack);
        // The silent one took the command without a word: nothing tells.
        EXPECT_EQ(sim.InSettingMode(), !c.sentBack);
    }
}

TEST_F(Ctl, AReadBackThatDiffersIsStatusFourAndNamesTheFields)
{
    sim.SetMisbehaviour(Misbehaviour::IgnoreWrite);
    const Result r = Run({"set", "--port", "COM40", "--com4", "odd", "--timeout", "7"});
    EXPECT_EQ(r.Status, 4);
    EXPECT_NE(r.Err.find("com4_parity, timeout"), std::string::npos) << r.Err;
    EXPECT_TRUE(EndedInWorkingMode());
}

// The technician starts the command, then switches the device on: it answers
// the setting-mode command only within its first seconds.
TEST_F(Ctl, WaitCatchesTheDeviceWhenItIsSwitchedOn)
{
    sim.SetConnectWindow(true, 3s);
    sim.PowerCycle();
    std::this_thread::sleep_for(3500ms); // its window is over: as a device left on

    EXPECT_EQ(Run({"read", "--port", "COM40"}).Status, 1);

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
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Err.find("waiting"), std::string::npos) << r.Err;
    EXPECT_NE(r.Out.find("timeout: 1000"), std::string::npos) << r.Out;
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
    EXPECT_EQ(r.Status, 128 + SIGTERM) << r.Err;
    EXPECT_TRUE(EndedInWorkingMode());
}

// Interrupted at any step once the setting-mode command has gone out, by any
// of the signals that end the program: the device ends in working mode, and
// the run says "interrupted", not what the interruption made fail, and ends
// with 128 and the signal's number. Every step's answer is awaited in
// silence: the signal comes while the program waits for it. --json goes
// through the work on several ports, without it the device is worked on
// alone: each signal takes one of the two ways.
TEST_F(Ctl, AnInterruptionAtAnyStepSendsTheDeviceBackAndSaysSo)
{
    const Text write = CommandPrefix + "9600,none,9600,none,9600,none,9600,none,42,500\r\n";
    const struct
    {
        const char *step;
        Text line;  // the step's command; its answer does not come
        int before; // how many of them are answered before it
    } steps[] = {
        {"the setting-mode answer", EnterSettingCommand, 0},
        {"the version", VersionCommand, 0},
        {"the configuration read", ReadConfigCommand, 0},
        {"the configuration write", write, 0},
        {"the read-back", ReadConfigCommand, 1},
        {"the way back", LeaveSettingCommand, 0},
    };
    const struct
    {
        int number;
        bool json;
    } interruptions[] = {{SIGINT, true}, {SIGTERM, false}, {SIGHUP, true}, {SIGQUIT, false}};
    for (const auto &step : steps) {
        for (const auto &signal : interruptions) {
            SCOPED_TRACE(std::string(step.step) + ", signal " + std::to_string(signal.number));
            sim.SetMisbehaviour(Misbehaviour::Silent, step.line, step.before);
            sim.PowerCycle();
            sim.ClearLog();
            std::vector<std::string> arguments = {"set", "--port", "COM40", "--timeout", "42"};
            if (signal.json)
                arguments.push_back("--json");
            QProcess program;
            program.start(QStringLiteral(TQ5520CTL), Arguments(arguments));
            ASSERT_TRUE(sim.WaitForLog(
                [&](const std::vector<SimEvent> &log) {
                    return std::count_if(log.begin(), log.end(), [&](const SimEvent &e) {
                               return e.kind == SimEvent::Kind::Line && e.text == step.line;
                           }) > step.before;
                },
                30s));
            ASSERT_EQ(kill(pid_t(program.processId()), signal.number), 0);
            const Result r = Collect(program);
            EXPECT_EQ(r.Status, 128 + signal.number) << r.Err;
            EXPECT_FALSE(sim.InSettingMode());
            EXPECT_TRUE(EndedInWorkingMode());
            EXPECT_EQ(r.Err.find("did not answer"), std::string::npos) << r.Err;
            if (signal.json) {
                const QJsonObject line = QJsonDocument::fromJson(QByteArray::fromStdString(r.Out)).object();
                EXPECT_EQ(line.value("result").toString(), "interrupted") << r.Out;
                EXPECT_EQ(line.value("message").toString(), "interrupted") << r.Out;
            } else {
                EXPECT_EQ(r.Err, "tq5520ctl: interrupted\n");
            }
        }
    }
}

// Two programs on one port: the second fails at once, all along the first
// one's run, also in the pauses of 200 ms before each of its exchanges, when
// its port is closed; and it names the first.
TEST_F(Ctl, ASecondProgramOnAPortInUseFailsAtOnce)
{
    // The first one waits for the working-mode command's answer at the end,
    // still holding the port: no second one started before that gets it.
    sim.SetMisbehaviour(Misbehaviour::Silent, LeaveSettingCommand);
    QProcess first;
    first.start(QStringLiteral(TQ5520CTL), {"set", "--port", "COM40", "--timeout", "1111"});
    ASSERT_TRUE(GotLine(sim, [](const Text &line) { return line == EnterSettingCommand; }));
    const std::string holder = "in use by another program (process " + std::to_string(first.processId());
    int tried = 0;
    while (!GotLine(sim, [](const Text &line) { return line == LeaveSettingCommand; }, 0s)) {
        const Result second = Run({"set", "--port", "COM40", "--timeout", "2222"});
        ++tried;
        EXPECT_EQ(second.Status, 3) << second.Err;
        EXPECT_NE(second.Err.find(holder), std::string::npos) << second.Err;
    }
    EXPECT_GT(tried, 0);
    EXPECT_EQ(Collect(first).Status, 0);
    const Text written = CommandPrefix + "9600,none,9600,none,9600,none,9600,none,1111,500\r\n";
    EXPECT_EQ(Lines(), (std::vector<Text>{EnterSettingCommand, VersionCommand, ReadConfigCommand, written,
                                          ReadConfigCommand, LeaveSettingCommand}));
}

// A program killed in the middle of its run (SIGKILL) leaves its lock file,
// and on a pseudo-terminal the kernel's exclusive mode: the next run takes
// both over, as their holder is gone.
TEST_F(Ctl, WhatAKilledRunLeftOnThePortIsTakenOver)
{
    sim.SetMisbehaviour(Misbehaviour::Silent, VersionCommand);
    QProcess killed;
    killed.start(QStringLiteral(TQ5520CTL), {"read", "--port", "COM40"});
    ASSERT_TRUE(GotLine(sim, [](const Text &line) { return line == VersionCommand; }));
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(30000));

    sim.SetMisbehaviour(Misbehaviour::None);
    sim.ClearLog();
    const Result r = Run({"read", "--port", "COM40"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(EndedInWorkingMode());
}

// --out writes regular files: a device, a FIFO or a link to nothing is
// refused before anything is sent, and left as it was; /dev/null, as root,
// must never be replaced.
TEST_F(Ctl, OutRefusesWhatIsNoRegularFile)
{
    const std::string fifo = File("fifo.json");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string nowhere = File("nowhere.json");
    ASSERT_EQ(symlink(File("missing.json").c_str(), nowhere.c_str()), 0);
    std::vector<std::pair<std::string, mode_t>> cases = {{fifo, S_IFIFO}, {nowhere, S_IFLNK}};
    // A device node like /dev/null, where the test may make one.
    const std::string device = File("null.json");
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        cases.emplace_back(device, S_IFCHR);
    for (const auto &[path, type] : cases) {
        SCOPED_TRACE(path);
        const Result r = Run({"read", "--port", "COM40", "--out", path});
        EXPECT_EQ(r.Status, 2) << r.Err;
        EXPECT_NE(r.Err.find(path + ": "), std::string::npos) << r.Err;
        struct stat after{};
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, type);
    }
    EXPECT_TRUE(sim.Log().empty());
}

// A link is followed: the file it leads to is replaced, the link stays. A
// file that was there keeps its mode, and its owner (sudo tq5520ctl ... --out
// ~/x.json leaves the user's file the user's).
TEST_F(Ctl, OutFollowsALinkAndKeepsTheModeAndOwnerOfWhatWasThere)
{
    QTemporaryDir elsewhere;
    const std::string target = FileIn(elsewhere, "target.json", "old");
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    const bool root = geteuid() == 0;
    if (root)
        ASSERT_EQ(chown(target.c_str(), 4242, 4243), 0);
    const std::string link = File("link.json");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

    const Result r = Run({"read", "--port", "COM40", "--json", "--out", link});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Read(target), r.Out);
    struct stat linkInfo{};
    ASSERT_EQ(lstat(link.c_str(), &linkInfo), 0);
    EXPECT_TRUE(S_ISLNK(linkInfo.st_mode));
    struct stat written{};
    ASSERT_EQ(stat(target.c_str(), &written), 0);
    EXPECT_EQ(written.st_mode & 07777, 0600u);
    if (root) {
        EXPECT_EQ(written.st_uid, 4242u);
        EXPECT_EQ(written.st_gid, 4243u);
    }
    // Nothing else is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere.path().toStdString()),
                            std::filesystem::directory_iterator()),
              1);
}

// A signal while the device is sent back to working mode (here in the pause
// before the port is opened again for it) ends nothing early: the command goes
// out, and the status tells of the signal.
TEST_F(Ctl, ASignalDuringTheReturnToWorkingModeWaitsForIt)
{
    QProcess program;
    program.start(QStringLiteral(TQ5520CTL), Arguments({"read", "--port", "COM40"}));
    // The configuration's reply, the last before the way back, and the port
    // closed after it.
    ASSERT_TRUE(sim.WaitForLog(
        [](const std::vector<SimEvent> &log) {
            const auto reply = std::find_if(log.begin(), log.end(), [](const SimEvent &e) {
                return e.kind == SimEvent::Kind::Reply && e.text.starts_with(CommandPrefix);
            });
            return std::any_of(reply, log.end(), [](const SimEvent &e) { return e.kind == SimEvent::Kind::Closed; });
        },
        30s));
    program.terminate(); // SIGTERM, as timeout(1) sends it
    const Result r = Collect(program);
    EXPECT_EQ(r.Status, 128 + SIGTERM) << r.Err;
    EXPECT_TRUE(EndedInWorkingMode());
}

// tq5520ctl set ... 2>&1 | tee bench.log, and tee is gone (Ctrl-C took it):
// a message written then must not end the program with the device in
// setting mode. The failed write shows in the status once the device is back.
TEST_F(Ctl, AClosedPipeForTheOutputEndsNothingBeforeTheDeviceIsBack)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    close(pipeEnds[0]);

    // A read-back that differs: its message is written in setting mode.
    sim.SetMisbehaviour(Misbehaviour::IgnoreWrite);
    const pid_t set = Spawn({"set", "--port", "COM40", "--com4", "odd"}, pipeEnds[1]);
    ASSERT_GT(set, 0);
    EXPECT_EQ(WaitFor(set), 4);
    EXPECT_TRUE(EndedInWorkingMode());

    // Nothing wrong but the output: the result is lost, so the run failed.
    sim.SetMisbehaviour(Misbehaviour::None);
    sim.ClearLog();
    const pid_t read = Spawn({"read", "--port", "COM40"}, pipeEnds[1]);
    ASSERT_GT(read, 0);
    EXPECT_EQ(WaitFor(read), 1);
    EXPECT_TRUE(EndedInWorkingMode());
    close(pipeEnds[1]);
}

// nohup tq5520ctl ... & over SSH: the hang-up when the session ends is
// ignored, as nohup asked, and the run goes on to its own end.
TEST_F(Ctl, AHangUpIgnoredAtStartStaysIgnored)
{
    sim.SetMisbehaviour(Misbehaviour::Silent,
                        "+++@@@AAA=9600,none,9600,none,9600,none,9600,none,42,500\r\n");
    const pid_t program = Spawn({"set", "--port", "COM40", "--timeout", "42"}, -1, true);
    ASSERT_GT(program, 0);
    ASSERT_TRUE(sim.WaitForLog(
        [](const std::vector<SimEvent> &log) {
            return std::any_of(log.begin(), log.end(), [](const SimEvent &e) {
                return e.kind == SimEvent::Kind::Line && e.text.find(",42,") != Text::npos;
            });
        },
        30s));
    kill(program, SIGHUP);
    // The unanswered write ends the run, not the hang-up.
    EXPECT_EQ(WaitFor(program), 1);
    EXPECT_TRUE(EndedInWorkingMode());
}

// Blocked outside the event loop, before anything is sent: reading --from
// from a FIFO nobody writes to yet. Ctrl-C ends it at once.
TEST_F(Ctl, CtrlCEndsTheProgramWhileItWaitsForItsFile)
{
    const std::string fifo = File("fifo.json");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t program = Spawn({"set", "--port", "COM40", "--from", fifo});
    ASSERT_GT(program, 0);
    // The program has the FIFO open once a writer can open it without
    // waiting; then it waits in its read.
    int writer = -1;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (writer < 0 && std::chrono::steady_clock::now() < end) {
        writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer < 0)
            std::this_thread::sleep_for(10ms);
    }
    ASSERT_GE(writer, 0);
    kill(program, SIGINT);
    EXPECT_EQ(WaitFor(program, 10s), 128 + SIGINT);
    close(writer);
    EXPECT_TRUE(sim.Log().empty());
}

// The working-mode command cannot go out (the line takes nothing more): the
// run fails, as the device is still in setting mode.
TEST_F(Ctl, AWorkingModeCommandThatCannotBeSentFailsTheRun)
{
    // The test's own hold on the port, from before the program's.
    const int line = open(sim.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(line, 0);
    QProcess program;
    program.start(QStringLiteral(TQ5520CTL), Arguments({"read", "--port", "COM40"}));
    // Output stopped once the configuration's reply is out: only the
    // working-mode command comes after it.
    ASSERT_TRUE(sim.WaitForLog(
        [](const std::vector<SimEvent> &log) {
            return std::any_of(log.begin(), log.end(), [](const SimEvent &e) {
                return e.kind == SimEvent::Kind::Reply && e.text.starts_with(CommandPrefix);
            });
        },
        30s));
    ASSERT_EQ(tcflow(line, TCOOFF), 0);
    const Result r = Collect(program);
    tcflow(line, TCOON);
    close(line);
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_NE(r.Err.find("working mode"), std::string::npos) << r.Err;
    EXPECT_FALSE(EndedInWorkingMode());
}

// A link's target is anybody's choice of name; written to the terminal as it
// is, it could carry escape sequences.
TEST_F(Ctl, PortsWritesControlCharactersOfAPathEscaped)
{
    // An OSC title, a colour, and CSI as a C1 control in UTF-8 and as a lone byte.
    const std::string target = folder.path().toStdString() + "/dev\x1b]0;owned\x07\x1b[31mred\xc2\x9b" "2J\x9b" "1m";
    std::ofstream(target) << "x";
    const std::string link = std::filesystem::path(sim.LinkPath()).parent_path().string() + "/com41";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const Result r = Run({"ports"});
    unlink(link.c_str());
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.find_first_of("\x1b\x07\x9b"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("dev\\x1B]0;owned\\x07\\x1B[31mred\\xC2\\x9B2J\\x9B1m\n"), std::string::npos) << r.Out;
}

// A port folder that another user could have made or could change is not
// used, and the program says so once.
TEST_F(Ctl, AForeignPortFolderIsLeftOutAndSaidOnce)
{
    const std::string folder = std::filesystem::path(sim.LinkPath()).parent_path().string();
    ASSERT_EQ(chmod(folder.c_str(), 0770), 0);
    const Result list = Run({"ports"});
    const Result read = Run({"read", "--port", "COM40"});
    chmod(folder.c_str(), 0700);

    EXPECT_EQ(list.Status, 0) << list.Err;
    EXPECT_EQ(list.Out.find("COM40"), std::string::npos) << list.Out;
    EXPECT_EQ(read.Status, 3) << read.Err;
    EXPECT_TRUE(sim.Lines().empty());
    for (const Result &r : {list, read}) {
        const size_t said = r.Err.find("port folder is not used");
        ASSERT_NE(said, std::string::npos) << r.Err;
        EXPECT_EQ(r.Err.find("port folder is not used", said + 1), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find(folder + " may be written by other users"), std::string::npos) << r.Err;
    }
}
