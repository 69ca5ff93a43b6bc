/*
 * Shared helpers for the benchmarks: timing and statistics, the protocol's best-case exchange time
 * and its spelled-out sum, load and latency probes, thread priority changes, and footnote and
 * table-row output. ExchangeFloorMs rounds the wait after the send up to whole 20 ms steps, and
 * ExchangeFloorParts rebuilds the same sum as text from it. StallWatch starts its per-processor
 * threads only when a probe raise reached real-time; those threads record late wakes under the
 * mutex, and StalledBetween reads them.
 */
#include "Bench.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

double MsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An odd count takes the middle value; an even one averages the two middle values, e.g.
    // {4,1,3,2} sorts to {1,2,3,4} and gives (2+3)/2 = 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Percentile(std::vector<double> values, double percent)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // For example, 10 values at 95 % give ceil(9.5) = 10, the largest value. At 0 % the rank is 0,
    // which the clamp raises to 1, the smallest value.
    const auto rank = static_cast<std::size_t>(std::ceil(percent / 100.0 * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

double Worst(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

namespace {

// From the end of the send to the reply being out.
double AfterSendMs(double lineMs, std::size_t commandBytes, std::size_t replyBytes)
{
    // The last reply byte leaves replyBytes − 1 byte times after the first. The command's bytes
    // come off because ExchangeFloorMs counts them already. For example, lineMs 10.42, 10 command
    // bytes and 11 reply bytes give 10.42 + 3 + 10.42 + 40 − 10.42 = 53.42 ms.
    return lineMs + SimTurnAroundMs + double(replyBytes - 1) * ByteMs + SilenceMs - double(commandBytes) * ByteMs;
}

} // namespace

double ExchangeFloorMs(double lineMs, std::size_t commandBytes, std::size_t replyBytes)
{
    const double wait = std::ceil(AfterSendMs(lineMs, commandBytes, replyBytes) / StepMs) * StepMs;
    // 53.42 ms rounds up to 3 steps, or 60 ms, for a floor of 200 + 10.42 + 60 = 270.4 ms. The max
    // keeps at least one step when the time after the send is zero or less.
    return ReopenMs + double(commandBytes) * ByteMs + std::max(wait, StepMs);
}

std::string ExchangeFloorParts(double lineMs, std::size_t commandBytes, std::size_t replyBytes)
{
    const double command = double(commandBytes) * ByteMs;
    // Taking the rounded wait back out of ExchangeFloorMs keeps the text's figures equal to the
    // floor it explains.
    const double waited = ExchangeFloorMs(lineMs, commandBytes, replyBytes) - ReopenMs - command;
    // The constants are written here as literals (200, 1.04, 3, 40), so they must be changed
    // together with ReopenMs, ByteMs, SimTurnAroundMs and SilenceMs.
    return "200 + " + Fixed(command) + " (" + std::to_string(commandBytes) + " × 1.04) + " + Fixed(waited, 0) + " (" +
           Fixed(lineMs) + " + 3 + " + std::to_string(replyBytes - 1) + " × 1.04 + 40 − " + Fixed(command) + " = " +
           Fixed(AfterSendMs(lineMs, commandBytes, replyBytes)) + " → " + Fixed(waited, 0) + ")";
}

BusyLoops::BusyLoops()
{
    for (int i = 0; i < 2; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            // Each child spins here forever, and volatile keeps the loop from being optimised
            // away. A failed fork (pid < 0) is not recorded, so fewer loops run.
            for (volatile unsigned long n = 0;; ++n) {
            }
        }
        if (pid > 0)
            m_pids.push_back(pid);
    }
}

BusyLoops::~BusyLoops()
{
    for (int pid : m_pids) {
        kill(pid, SIGKILL);
        // The wait reaps each killed child so that none is left behind.
        waitpid(pid, nullptr, 0);
    }
}

double PlainWait(double ms)
{
    const Clock::time_point due =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
    // If ms is under 2, this point is already past and the call returns at once. The loop then
    // sleeps at most 200 µs at a time, so the result is never below zero.
    std::this_thread::sleep_until(due - std::chrono::milliseconds(2));
    Clock::time_point woke = Clock::now();
    while (woke < due) {
        std::this_thread::sleep_for(std::min<Clock::duration>(due - woke, std::chrono::microseconds(200)));
        woke = Clock::now();
    }
    return MsBetween(due, woke);
}

StallWatch::StallWatch()
{
    // Each thread asks for its processor and its priority itself; whether it
    // may is known before any of them starts.
    const Raised probe = RaiseThisThread();
    LowerThisThread();
    // Only a SCHED_FIFO raise counts. A nice value of −10 still shares turns with normal threads,
    // so the watch would take their turns for stalls.
    m_watching = probe.raised && probe.how.rfind("real-time", 0) == 0;
    if (!m_watching)
        return;
    // One thread runs per online processor, each pinning itself in Run. A failing sysconf (−1)
    // starts none.
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    for (int p = 0; p < processors; ++p)
        m_threads.emplace_back(&StallWatch::Run, this, p);
}

StallWatch::~StallWatch()
{
    // Each thread sees the flag within about one tick. When nothing is being watched, there is
    // nothing to join.
    m_stop = true;
    for (std::thread &thread : m_threads)
        thread.join();
}

void StallWatch::Run(int processor)
{
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(processor, &only);
    // The thread pins itself before it raises its priority, so the raised thread only ever runs on
    // the processor it watches.
    pthread_setaffinity_np(pthread_self(), sizeof only, &only);
    RaiseThisThread();
    const auto tick = std::chrono::milliseconds(1);
    const auto late = std::chrono::milliseconds(2);
    while (!m_stop) {
        const Clock::time_point due = Clock::now() + tick;
        std::this_thread::sleep_until(due);
        const Clock::time_point woke = Clock::now();
        // A wake more than 2 ms late is stored as the interval (due, woke).
        if (woke - due > late) {
            std::lock_guard lock(m_mutex);
            m_stalls.emplace_back(due, woke);
        }
    }
}

bool StallWatch::StalledBetween(Clock::time_point from, Clock::time_point to) const
{
    std::lock_guard lock(m_mutex);
    for (const auto &[began, ended] : m_stalls) {
        // The stall counts if it overlaps the span at all.
        if (began < to && ended > from)
            return true;
    }
    return false;
}

Raised RaiseThisThread()
{
    // Real-time, low in its range: above every normal thread, below the
    // kernel's own.
    sched_param param{};
    param.sched_priority = 10;
    const int fifo = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    if (fifo == 0)
        return {true, "real-time (SCHED_FIFO, priority 10)"};
    if (setpriority(PRIO_PROCESS, 0, -10) == 0 && getpriority(PRIO_PROCESS, 0) == -10)
        return {true, "nice −10 (real-time refused: " + std::string(std::strerror(fifo)) + ")"};
    // pthread_setschedparam returns its error number rather than setting errno, so fifo is what
    // gets explained.
    return {false, std::string("not permitted (") + std::strerror(fifo) + ")"};
}

void LowerThisThread()
{
    sched_param param{};
    // SCHED_OTHER takes priority 0, which the zeroed sched_param supplies.
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
    setpriority(PRIO_PROCESS, 0, 0);
}

void Note(const std::string &line)
{
    const char *notes = std::getenv("TQ5520_BENCH_NOTES");
    if (notes != nullptr && *notes != '\0') {
        // The file is opened, appended to and closed on every call. An unset or empty variable
        // sends the line to stderr instead.
        std::ofstream(notes, std::ios::app) << line << '\n';
        return;
    }
    std::fprintf(stderr, "note: %s\n", line.c_str());
}

void NoteDevicePriority(const std::string &device, const Raised &raised)
{
    Note(raised.raised ? device + " ran at a higher priority than the tool: " + raised.how + "."
                       : device + " ran at the tool's priority: a higher one was " + raised.how +
                             ", so its own stalls may show in the figures (those that cut a reply are counted apart).");
}

std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void PrintRow(const std::string &figure, const std::string &measured, const std::string &floor,
              const std::string &overhead, const std::string &goal, const std::string &met)
{
    std::printf("| %s | %s | %s | %s | %s | %s |\n", figure.c_str(), measured.c_str(), floor.c_str(),
                overhead.c_str(), goal.c_str(), met.c_str());
    std::fflush(stdout);
}

std::string YesNo(bool met)
{
    // The bold Markdown marks a missed goal in the table.
    return met ? "yes" : "**no**";
}

void Fail(const std::string &why)
{
    std::fprintf(stderr, "benchmark: could not measure: %s\n", why.c_str());
    // std::exit does not unwind the stack, so destructors of local objects such as BusyLoops do
    // not run.
    std::exit(1);
}
