// tq5520ctl station on a terminal: its board as a terminal shows it (tmux
// runs the station on a pseudo-terminal and renders the screen), and through
// a pipe the plain lines, unchanged.

#include "ProgramRun.h"
#include "sim/Simulator.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <regex>
#include <thread>

namespace {

const char *const WantedJson = R"({"com1_baud": 115200, "com1_parity": "even", "com2_baud": 4800,
"com2_parity": "odd", "com3_baud": 1200, "com3_parity": "none", "com4_baud": 230400,
"com4_parity": "even", "timeout": 3000, "interval": 250})";

// A tmux server of the test's own, with one window of the given size that
// runs a program and stays when it has ended. Everything the program writes
// is also kept, byte for byte.
class Tmux
{
public:
    Tmux(const QTemporaryDir &folder, const std::string &name)
        : m_socket(FileIn(folder, name + ".socket")), m_raw(FileIn(folder, name + ".out")),
          m_config(FileIn(folder, "tmux.conf", "set -g remain-on-exit on\nset -g status off\n"))
    {
    }

    ~Tmux() { Run({"kill-server"}); }

    bool Start(const std::vector<std::string> &program, const std::vector<std::string> &environment)
    {
        std::vector<std::string> command = {"new-session", "-d", "-x", "120", "-y", "30"};
        for (const std::string &variable : environment)
            command.insert(command.end(), {"-e", variable});
        command.push_back("--");
        command.insert(command.end(), program.begin(), program.end());
        // In the same command list: no output is read before the pipe is there.
        command.insert(command.end(), {";", "pipe-pane", "-o", "cat >> '" + m_raw + "'"});
        return Run(command).has_value();
    }

    // The screen as the terminal shows it, line by line; with history, also
    // the lines that scrolled off it. Once the program has ended tmux moves
    // the screen into the history and says so on a line of its own.
    std::vector<std::string> Screen(bool history = false)
    {
        std::vector<std::string> command = {"capture-pane", "-p"};
        if (history)
            command.insert(command.end(), {"-S", "-", "-E", "-"});
        std::vector<std::string> lines = Lines(Run(command).value_or(""));
        std::erase_if(lines, [](const std::string &line) { return line.starts_with("Pane is dead"); });
        return lines;
    }

    std::string Raw() const { return Read(m_raw); }

    void Keys(const std::string &keys) { Run({"send-keys", keys}); }

    // The program's exit status once it has ended.
    std::optional<int> Status()
    {
        const std::string dead = Run({"list-panes", "-F", "#{pane_dead} #{pane_dead_status} #{pid}"}).value_or("");
        int ended = 0;
        int status = -1;
        pid_t server = 0;
        if (std::sscanf(dead.c_str(), "%d %d %d", &ended, &status, &server) == 3 && ended == 1)
            return status;
        // The pane ended, its status unknown: the server missed its
        // SIGCHLD, which utmp's helper, run as the pane closes, can take
        // (tmux issue 311). A SIGCHLD of our own makes it look again.
        if (std::sscanf(dead.c_str(), "%d %d", &ended, &server) == 2 && ended == 1)
            kill(server, SIGCHLD);
        return std::nullopt;
    }

private:
    std::optional<std::string> Run(const std::vector<std::string> &command)
    {
        std::vector<std::string> all = {"-S", m_socket, "-f", m_config};
        all.insert(all.end(), command.begin(), command.end());
        QProcess tmux;
        tmux.start("tmux", Arguments(all));
        if (!tmux.waitForFinished(30000) || tmux.exitStatus() != QProcess::NormalExit || tmux.exitCode() != 0)
            return std::nullopt;
        return tmux.readAllStandardOutput().toStdString();
    }

    std::string m_socket;
    std::string m_raw;
    std::string m_config;
};

// The board's rows, from its heading down: port name and the rest.
std::map<std::string, std::string> BoardRows(const std::vector<std::string> &screen)
{
    std::map<std::string, std::string> rows;
    const auto heading =
        std::find_if(screen.begin(), screen.end(), [](const std::string &line) { return line.starts_with("PORT "); });
    for (auto line = heading; line != screen.end(); ++line) {
        if (line->starts_with("COM"))
            rows[line->substr(0, line->find(' '))] = *line;
    }
    return rows;
}

bool Holds(const std::string &line, const std::vector<std::string> &parts)
{
    return std::all_of(parts.begin(), parts.end(), [&line](const std::string &part) { return line.find(part) != std::string::npos; });
}

// The screen as text, a header's parts that went on on the next line joined.
std::string Shown(const std::vector<std::string> &screen)
{
    std::string shown;
    for (const std::string &line : screen)
        shown += (line.starts_with("  ") ? line.substr(1) : "\n" + line);
    return shown;
}

// Three adapters: a device that is configured, one that fails (it keeps its
// old configuration), and no device switched on.
class StationBoard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        FileIn(folder, "wanted.json", WantedJson);
    }

    void Devices(int first)
    {
        for (int port = first; port < first + 3; ++port) {
            sims.push_back(std::make_unique<Simulator>());
            Simulator &sim = *sims.back();
            sim.SetPaced(false);
            // Taken again every few seconds, also on a slow machine.
            sim.SetConnectWindow(true, 20s);
            if (port == first + 1)
                sim.SetMisbehaviour(Misbehaviour::IgnoreWrite);
            if (port == first + 2)
                sim.SetMisbehaviour(Misbehaviour::Silent);
            ASSERT_TRUE(sim.Start(port)) << sim.Error();
        }
    }

    std::vector<std::string> Station(int first, const std::vector<std::string> &more = {})
    {
        std::vector<std::string> arguments = {"station", "--from", FileIn(folder, "wanted.json"), "--log",
                                              Log(first), "--port",
                                              "COM" + std::to_string(first) + ",COM" + std::to_string(first + 1) +
                                                  ",COM" + std::to_string(first + 2)};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }

    std::string Log(int first) const { return FileIn(folder, "bench" + std::to_string(first) + ".log"); }

    // Done and failed in the log.
    std::pair<int, int> Tally(int first) const
    {
        std::pair<int, int> tally;
        for (const std::string &line : Lines(Read(Log(first)))) {
            const QString result = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object().value("result").toString();
            ++(result == "done" ? tally.first : tally.second);
        }
        return tally;
    }

    QTemporaryDir folder;
    std::vector<std::unique_ptr<Simulator>> sims;
};

template <typename Condition>
bool Eventually(Condition condition, std::chrono::seconds timeout = 90s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

} // namespace

// Each row in its words, the tally above; Ctrl-C typed on the terminal ends
// the board with the tally, and the status is that of before. Colour and the
// bell on a failure, unless NO_COLOR and --quiet ask for none.
TEST_F(StationBoard, ShowsEachPortAtAGlanceAndEndsWithTheTally)
{
    struct Case
    {
        int firstPort;
        std::vector<std::string> options;
        std::vector<std::string> environment;
        bool colourAndBell;
    };
    const Case cases[] = {
        {91, {}, {}, true},
        {94, {"--quiet"}, {"NO_COLOR=1"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.firstPort);
        sims.clear();
        Devices(c.firstPort);
        const std::string configured = "COM" + std::to_string(c.firstPort);
        const std::string failing = "COM" + std::to_string(c.firstPort + 1);
        const std::string waiting = "COM" + std::to_string(c.firstPort + 2);
        Tmux tmux(folder, configured);
        std::vector<std::string> program = {TQ5520CTL};
        const std::vector<std::string> arguments = Station(c.firstPort, c.options);
        program.insert(program.end(), arguments.begin(), arguments.end());
        ASSERT_TRUE(tmux.Start(program, c.environment));

        std::vector<std::string> screen;
        const bool shown = Eventually([&] {
            screen = tmux.Screen();
            std::map<std::string, std::string> rows = BoardRows(screen);
            return Holds(rows[configured], {"  done ", "TQ-5520 V1.00 (simulator), "}) &&
                   Holds(rows[failing], {"  failed ", "switch it off and on again (read-back differs"}) &&
                   Holds(rows[waiting], {"  waiting"}) && Holds(Shown(screen), {"Writing ", "com4 230400,even"});
        });
        ASSERT_TRUE(shown) << Shown(screen);
        const std::regex tally("since [0-9]{2}:[0-9]{2} \\([^)]+\\); [1-9][0-9]* done, [1-9][0-9]* failed");
        EXPECT_TRUE(std::regex_search(Shown(screen), tally)) << Shown(screen);

        const std::string raw = tmux.Raw();
        EXPECT_EQ(raw.find('\a') != std::string::npos, c.colourAndBell);
        EXPECT_EQ(raw.find("\x1b[32m") != std::string::npos, c.colourAndBell);
        EXPECT_EQ(raw.find("\x1b[1;31m") != std::string::npos, c.colourAndBell);

        tmux.Keys("C-c");
        std::optional<int> status;
        ASSERT_TRUE(Eventually([&] { return (status = tmux.Status()).has_value(); })) << Shown(tmux.Screen());
        EXPECT_EQ(*status, 1);
        screen = tmux.Screen(true);
        while (!screen.empty() && screen.back().empty())
            screen.pop_back();
        const auto [done, failed] = Tally(c.firstPort);
        ASSERT_FALSE(screen.empty());
        EXPECT_TRUE(std::regex_match(screen.back(), std::regex("The station ran [^:]+: " + std::to_string(done) +
                                                               " done, " + std::to_string(failed) + " failed\\.")))
            << Shown(screen);
        EXPECT_EQ(Shown(screen).find("Stopping"), std::string::npos) << Shown(screen);
        // The silent one stands for no device at all.
        EXPECT_FALSE(sims[0]->InSettingMode());
        EXPECT_FALSE(sims[1]->InSettingMode());
    }
}

// Through a pipe the station writes the lines it always wrote, and nothing
// of the board.
TEST_F(StationBoard, ThroughAPipeTheLinesAreThoseOfBefore)
{
    Devices(97);
    QProcess station;
    station.start(QStringLiteral(TQ5520CTL), Arguments(Station(97)));
    ASSERT_TRUE(station.waitForStarted());
    ASSERT_TRUE(Eventually([this] { return Tally(97).first >= 1 && Tally(97).second >= 1; }));
    station.terminate();
    const Result r = Collect(station);
    EXPECT_EQ(r.Status, 1) << r.Err;

    const std::set<std::string> before = {
        "COM97\tTQ-5520 V1.00 (simulator)\tdone\t#.# s",
        "COM98\tTQ-5520 V1.00 (simulator)\tfailed (4): the device holds something else than was set: com1_baud, "
        "com1_parity, com2_baud, com2_parity, com3_baud, com4_baud, com4_parity, timeout, interval\t#.# s",
    };
    const std::vector<std::string> lines = Lines(r.Out);
    const auto [done, failed] = Tally(97);
    EXPECT_EQ(lines.size(), size_t(done + failed)) << r.Out;
    for (const std::string &line : lines)
        EXPECT_EQ(before.count(std::regex_replace(line, std::regex("\t[0-9]+\\.[0-9] s$"), "\t#.# s")), 1u) << line;
    EXPECT_TRUE(r.Out.ends_with("\n"));
    EXPECT_TRUE(r.Err.starts_with("tq5520ctl: station on COM97, COM98, COM99, records to " +
                                  Log(97) + "; switch the devices on, Ctrl-C ends it\n"))
        << r.Err;
    EXPECT_EQ((r.Out + r.Err).find_first_of("\x1b\a"), std::string::npos) << r.Out << r.Err;
}
