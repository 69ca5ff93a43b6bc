// tq5520ctl from start to exit: `read` against the simulator in this process
// over a real pty, on Linux and, when a Windows build is given, tq5520ctl.exe
// under Wine with the pty mapped as a COM port. The floor of a run is the
// start and exit of the same program by the same launcher (`--version`) plus
// the protocol's floor: the wait before connecting and each exchange the
// simulator saw. Also the start-up
// of tq5520ctl itself beside /bin/true, and beside an earlier tq5520ctl when
// one is given (the one built on Qt).
//
// Usage: bench_ctl RUNS TQ5520CTL [--before OLD_TQ5520CTL] [--wine WINE_RUN TQ5520CTL.EXE]

#include "Bench.h"
#include "sim/Simulator.h"

#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Runs the command with its output dropped; how long from spawn to exit, or
// -1 when it could not run or failed.
double TimedRun(const std::vector<std::string> &command)
{
    std::vector<char *> args;
    for (const std::string &arg : command)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &files, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    const double ms = MsBetween(start, Clock::now());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "bench_ctl: %s ended with status %d\n", command.back().c_str(), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

std::vector<double> Runs(int runs, const std::vector<std::string> &command)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const double one = TimedRun(command);
        if (one < 0)
            Fail("could not run " + command.front() + " " + command.at(command.size() > 1 ? 1 : 0));
        ms.push_back(one);
    }
    return ms;
}

// The protocol's floor of a run: connecting waits 200 ms before it opens the
// port, then every exchange in the simulator's log (each line it took in,
// answered by the reply after it).
double ProtocolFloorMs(const std::vector<SimEvent> &log, int &exchanges)
{
    double floor = ReopenMs;
    exchanges = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].kind != SimEvent::Kind::Line)
            continue;
        for (std::size_t j = i + 1; j < log.size(); ++j) {
            if (log[j].kind == SimEvent::Kind::Reply) {
                const std::size_t command = log[i].text.size();
                floor += ExchangeFloorMs(double(command) * ByteMs, command, log[j].text.size());
                ++exchanges;
                break;
            }
            if (log[j].kind == SimEvent::Kind::Line)
                break;
        }
    }
    return floor;
}

// `read` run after run; the row's figure is the median run, its floor the
// median start of the same launcher plus the median protocol floor.
void ReadRow(const std::string &figure, Simulator &sim, int runs, const std::vector<std::string> &launcher,
             const std::string &port)
{
    std::vector<std::string> version = launcher;
    version.push_back("--version");
    const double startMs = Median(Runs(runs, version));

    std::vector<std::string> read = launcher;
    for (const char *arg : {"read", "--port"})
        read.push_back(arg);
    read.push_back(port);
    std::vector<double> measured;
    std::vector<double> floors;
    int exchanges = 0;
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        sim.ClearLog();
        const double ms = TimedRun(read);
        // A failed run is counted and shown, never timed.
        if (ms < 0) {
            ++failed;
            continue;
        }
        measured.push_back(ms);
        floors.push_back(ProtocolFloorMs(sim.Log(), exchanges));
    }
    if (measured.empty())
        Fail("every tq5520ctl read failed against the simulator on " + port);
    const double floor = startMs + Median(floors);
    const double median = Median(measured);
    PrintRow(figure + ", median of " + std::to_string(measured.size()) + " (" + std::to_string(exchanges) +
                 " exchanges)",
             Fixed(median) + " ms; failed: " + std::to_string(failed),
             Fixed(floor) + " ms (start " + Fixed(startMs) + " + protocol " + Fixed(Median(floors)) + ")",
             Fixed(median - floor) + " ms", "for comparison", "—");
}

void StartRow(const std::string &figure, int runs, const std::string &program)
{
    const double floor = Median(Runs(runs, {"/bin/true"}));
    const double median = Median(Runs(runs, {program, "--version"}));
    PrintRow(figure + ", median of " + std::to_string(runs), Fixed(median) + " ms",
             Fixed(floor) + " ms (/bin/true)", Fixed(median - floor) + " ms", "for comparison", "—");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        Fail("usage: bench_ctl RUNS TQ5520CTL [--before OLD_TQ5520CTL] [--wine WINE_RUN TQ5520CTL.EXE]");
    const int runs = std::max(3, std::atoi(argv[1]));
    const std::string ctl = argv[2];
    std::string before;
    std::string wineRun;
    std::string exe;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--before" && i + 1 < argc) {
            before = argv[++i];
        } else if (arg == "--wine" && i + 2 < argc) {
            wineRun = argv[++i];
            exe = argv[++i];
        } else {
            Fail("unknown argument " + arg);
        }
    }

    NoteDevicePriority("tq5520ctl's simulator", RaiseThisThread());
    Simulator sim;
    sim.SetConnectWindow(false);
    if (!sim.Start())
        Fail("the simulator did not start: " + sim.Error());
    LowerThisThread();

    StartRow("tq5520ctl start-up (`--version`), Linux", runs, ctl);
    if (!before.empty())
        StartRow("tq5520ctl start-up (`--version`), Linux, the earlier build on Qt", runs, before);
    ReadRow("tq5520ctl read, start to exit, Linux", sim, runs, {ctl}, "COM" + std::to_string(sim.PortNumber()));
    if (!exe.empty()) {
        // COM7 under Wine is the simulator's pty; the mapping restarts the
        // Wine server once, before the runs.
        const int com = 7;
        if (TimedRun({wineRun, "--com", std::to_string(com) + "=" + sim.SlavePath(), "--in",
                      exe.substr(0, exe.rfind("/ctl/"))}) < 0)
            Fail("could not map COM7 under Wine");
        ReadRow("tq5520ctl.exe read, start to exit, Wine", sim, runs, {wineRun, exe}, "COM" + std::to_string(com));
        TimedRun({wineRun, "--stop", exe.substr(0, exe.rfind("/ctl/"))});
    }
    return 0;
}
