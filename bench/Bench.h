#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What every benchmark shares: the protocol's fixed times, the statistics and
// one row of the Markdown table that scripts/bench prints.

using Clock = std::chrono::steady_clock;

// Ten bits a byte at 9600 baud.
constexpr double ByteMs = 10.0 * 1000.0 / 9600.0;
// The pause between closing and opening the port before every command.
constexpr double ReopenMs = 200.0;
// The silence that ends a reply.
constexpr double SilenceMs = 40.0;
// The reply wait looks at the flag after every step of this length.
constexpr double StepMs = 20.0;
// The simulator writes a reply's first byte this long after the command's LF
// has come through, and each further byte one byte time after the one before.
// It takes in the command at the line's pace too.
constexpr double SimTurnAroundMs = 3.0;

double MsBetween(Clock::time_point from, Clock::time_point to);

double Median(std::vector<double> values);
// Nearest rank: the smallest value with at least p percent at or below it.
double Percentile(std::vector<double> values, double percent);
double Worst(const std::vector<double> &values);

// One command exchange as the protocol allows it at best: the reopen; the
// command's bytes on the line, which the send waits out; then the reply wait
// in steps of 20 ms until the reply is out: the command's last byte comes
// through lineMs after the send began (measured: the simulator logs it), the
// turn-around, the reply's bytes one byte time apart and the silence.
double ExchangeFloorMs(double lineMs, std::size_t commandBytes, std::size_t replyBytes);
// The same, with its parts spelled out.
std::string ExchangeFloorParts(double lineMs, std::size_t commandBytes, std::size_t replyBytes);

// Two other programs that keep both cores busy at normal priority while the
// object lives.
class BusyLoops
{
public:
    BusyLoops();
    ~BusyLoops();
    BusyLoops(const BusyLoops &) = delete;
    BusyLoops &operator=(const BusyLoops &) = delete;

private:
    std::vector<int> m_pids;
};

// A timed wait as the tool's waits go, without the tool: a long sleep, then
// the last two milliseconds in short ones. Returns how late it ended, in ms:
// the machine's wake-up latency at that moment.
double PlainWait(double ms);

// Stalls of the machine itself: on each processor a thread above every normal
// one wakes every millisecond. A wake more than 2 ms late means that the
// processor ran none of this program's threads meanwhile (the host of this
// virtual machine took it, or the kernel did): a reply that such a stall fell
// into measures the machine, for the tool and the bare reader alike. Without
// a real-time priority the watch would take every normal thread's turn for a
// stall, so then it watches nothing.
class StallWatch
{
public:
    StallWatch();
    ~StallWatch();
    StallWatch(const StallWatch &) = delete;
    StallWatch &operator=(const StallWatch &) = delete;

    bool Watching() const { return m_watching; }
    bool StalledBetween(Clock::time_point from, Clock::time_point to) const;

private:
    void Run(int processor);

    bool m_watching = false;
    mutable std::mutex m_mutex;
    std::vector<std::pair<Clock::time_point, Clock::time_point>> m_stalls; // under m_mutex
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// The device side of a benchmark (its writer, the simulator) runs above the
// tool where the system lets it: the figures measure the tool, and a device
// that stalls cuts its own replies. Raises the calling thread; threads it
// starts from now on inherit it. Returns how, or why it could not.
struct Raised
{
    bool raised = false;
    std::string how;
};
Raised RaiseThisThread();
// Back to the normal priority, for a thread that raised itself only to pass it
// on to the threads it started.
void LowerThisThread();

// A line for the table's footnote: scripts/bench prints it under the table
// (it names the file in TQ5520_BENCH_NOTES); without that file, on stderr.
void Note(const std::string &line);
// The footnote on the device side's priority, once per benchmark.
void NoteDevicePriority(const std::string &device, const Raised &raised);

std::string Fixed(double value, int decimals = 1);

void PrintRow(const std::string &figure, const std::string &measured, const std::string &floor,
              const std::string &overhead, const std::string &goal, const std::string &met);
std::string YesNo(bool met);

// A benchmark that cannot measure says why and ends with status 1.
[[noreturn]] void Fail(const std::string &why);
