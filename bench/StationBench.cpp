// tq5520ctl at a production bench: eight simulated devices switched on at
// once, set in one command against one device set alone in the same run; and
// the processor time of the station waiting on eight ports where no device
// is switched on, writing to a pipe and drawing its board on a terminal. The
// simulators are programs of their own, pacing their
// replies at 9600 baud, so that their time does not count here.

#include "Bench.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int Devices = 8;
constexpr int Rounds = 3;

// Starts tq5520-sim with the options and returns its port's name.
std::string StartSimulator(QProcess &sim, const QString &program, const QStringList &options)
{
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.setStandardInputFile(QProcess::nullDevice());
    sim.start(program, options);
    if (!sim.waitForStarted(5000))
        Fail("could not start " + program.toStdString());
    QByteArray said;
    while (!said.contains("serving COM") || !said.contains(" on ")) {
        if (!sim.waitForReadyRead(5000))
            Fail("the simulator did not start: " + said.toStdString());
        said += sim.readAll();
    }
    const qsizetype at = said.indexOf("serving ") + 8;
    return said.mid(at, said.indexOf(' ', at) - at).toStdString();
}

// Eight simulators; each takes its own free port number, one after another.
std::vector<std::string> StartSimulators(std::vector<std::unique_ptr<QProcess>> &sims, const QString &program,
                                         const QStringList &options)
{
    std::vector<std::string> ports;
    for (int i = 0; i < Devices; ++i) {
        sims.push_back(std::make_unique<QProcess>());
        ports.push_back(StartSimulator(*sims.back(), program, options));
    }
    return ports;
}

void StopSimulators(std::vector<std::unique_ptr<QProcess>> &sims)
{
    for (auto &sim : sims)
        sim->terminate();
    for (auto &sim : sims)
        sim->waitForFinished(5000);
    sims.clear();
}

// One run of tq5520ctl to its end, in ms; fails the benchmark unless it
// ends with 0.
double Timed(const QString &ctl, const QStringList &arguments)
{
    QProcess program;
    const Clock::time_point start = Clock::now();
    program.start(ctl, arguments);
    if (!program.waitForFinished(120000) || program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
        Fail("tq5520ctl " + arguments.join(' ').toStdString() + " failed: " + program.readAllStandardError().toStdString() +
             program.readAllStandardOutput().toStdString());
    return MsBetween(start, Clock::now());
}

void MeasureSet(const QString &ctl, const QString &simulator, const QString &wanted)
{
    std::vector<std::unique_ptr<QProcess>> sims;
    const std::vector<std::string> ports = StartSimulators(sims, simulator, {"--no-window"});
    QString all;
    for (const std::string &port : ports)
        all += (all.isEmpty() ? "" : ",") + QString::fromStdString(port);
    std::vector<double> one;
    std::vector<double> eight;
    // In turns, so that the machine's moods fall on both alike.
    for (int round = 0; round < Rounds; ++round) {
        one.push_back(Timed(ctl, {"set", "--port", QString::fromStdString(ports.front()), "--from", wanted}));
        eight.push_back(Timed(ctl, {"set", "--port", all, "--from", wanted}));
    }
    StopSimulators(sims);
    const double ratio = Median(eight) / Median(one);
    PrintRow("tq5520ctl set --from, eight devices in one command (--port with eight ports; median of " +
                 std::to_string(Rounds) + ")",
             Fixed(Median(eight) / 1000.0, 2) + " s", "one device alone: " + Fixed(Median(one) / 1000.0, 2) + " s",
             Fixed(ratio, 2) + " × one device", "within 1.2 × one device", YesNo(ratio <= 1.2));
}

// User and system time of a process so far, in ms.
double ProcessCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        Fail("cannot read the station's processor time");
    const QByteArray line = stat.readAll();
    // The fields after the command's name, which ends with the last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble(); // utime, stime
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// A pseudo-terminal of 120 x 30 as a program's standard output, read and
// thrown away as a terminal would show it, so that the program never waits
// for it.
class Screen
{
public:
    Screen()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        const char *name = m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0 ? nullptr : ptsname(m_master);
        if (name == nullptr || (m_terminal = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0)
            Fail("cannot make a pseudo-terminal");
        const winsize size{30, 120, 0, 0};
        ioctl(m_terminal, TIOCSWINSZ, &size);
        m_reader = std::thread([this] {
            char bytes[4096];
            for (ssize_t got; (got = read(m_master, bytes, sizeof bytes)) > 0;)
                m_shown += size_t(got);
        });
    }
    ~Screen()
    {
        // The reader ends once the last of the terminal's side is closed.
        close(m_terminal);
        m_reader.join();
        close(m_master);
    }

    // Bytes the program wrote on it so far.
    size_t Shown() const { return m_shown; }

    // The terminal as the standard output of the process started.
    void Take(QProcess &process)
    {
        const int terminal = m_terminal;
        process.setChildProcessModifier([terminal] { dup2(terminal, STDOUT_FILENO); });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TERM", "xterm-256color");
        process.setProcessEnvironment(environment);
    }

private:
    int m_master = -1;
    int m_terminal = -1;
    std::atomic<size_t> m_shown{0};
    std::thread m_reader;
};

void MeasureStation(const QString &ctl, const QString &simulator, const QString &wanted, int seconds, bool board)
{
    // Eight adapters, no device switched on: nothing answers.
    std::vector<std::unique_ptr<QProcess>> sims;
    const std::vector<std::string> ports = StartSimulators(sims, simulator, {"--misbehave", "silent"});
    QString all;
    for (const std::string &port : ports)
        all += (all.isEmpty() ? "" : ",") + QString::fromStdString(port);
    QTemporaryDir folder;
    std::optional<Screen> screen;
    QProcess station;
    if (board) {
        screen.emplace();
        screen->Take(station);
    }
    station.start(ctl, {"station", "--from", wanted, "--log", folder.filePath("bench.log"), "--port", all});
    if (!station.waitForStarted(5000))
        Fail("could not start the station");
    // Past its start.
    station.waitForFinished(2000);
    const double cpu0 = ProcessCpuMs(station.processId());
    const Clock::time_point start = Clock::now();
    station.waitForFinished(seconds * 1000);
    if (station.state() != QProcess::Running)
        Fail("the station ended: " + station.readAllStandardError().toStdString());
    const double cpu = ProcessCpuMs(station.processId()) - cpu0;
    const double share = 100.0 * cpu / MsBetween(start, Clock::now());
    if (screen && screen->Shown() == 0)
        Fail("the station drew no board on its terminal");
    station.terminate();
    station.waitForFinished(10000);
    screen.reset();
    StopSimulators(sims);
    PrintRow("CPU of tq5520ctl station offering setting mode on eight ports, no device switched on, " +
                 std::string(board ? "its board on a terminal" : "its output a pipe") + " (" + std::to_string(seconds) +
                 " s)",
             Fixed(share, 2) + " % of a core", "0 %", Fixed(share, 2) + " %", "< 1 % of a core", YesNo(share < 1));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 3)
        Fail("usage: bench_ctl <path of tq5520ctl> <path of tq5520-sim>");
    const QString ctl = QString::fromLocal8Bit(argv[1]);
    const QString simulator = QString::fromLocal8Bit(argv[2]);
    QTemporaryDir folder;
    const QString wanted = folder.filePath("wanted.json");
    QFile file(wanted);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(R"({"com1_baud": 115200, "com1_parity": "even", "com2_baud": 4800, "com2_parity": "odd",
"com3_baud": 1200, "com3_parity": "none", "com4_baud": 230400, "com4_parity": "even",
"timeout": 3000, "interval": 250})") < 0)
        Fail("cannot write the configuration file");
    file.close();
    MeasureSet(ctl, simulator, wanted);
    MeasureStation(ctl, simulator, wanted, 20, false);
    MeasureStation(ctl, simulator, wanted, 20, true);
    return 0;
}
