#include "Bench.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <csignal>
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
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Percentile(std::vector<double> values, double percent)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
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
    return lineMs + SimTurnAroundMs + double(replyBytes - 1) * ByteMs + SilenceMs - double(commandBytes) * ByteMs;
}

} // namespace

double ExchangeFloorMs(double lineMs, std::size_t commandBytes, std::size_t replyBytes)
{
    const double wait = std::ceil(AfterSendMs(lineMs, commandBytes, replyBytes) / StepMs) * StepMs;
    return ReopenMs + double(commandBytes) * ByteMs + std::max(wait, StepMs);
}

std::string ExchangeFloorParts(double lineMs, std::size_t commandBytes, std::size_t replyBytes)
{
    const double command = double(commandBytes) * ByteMs;
    const double waited = ExchangeFloorMs(lineMs, commandBytes, replyBytes) - ReopenMs - command;
    return "200 + " + Fixed(command) + " (" + std::to_string(commandBytes) + " × 1.04) + " + Fixed(waited, 0) + " (" +
           Fixed(lineMs) + " + 3 + " + std::to_string(replyBytes - 1) + " × 1.04 + 40 − " + Fixed(command) + " = " +
           Fixed(AfterSendMs(lineMs, commandBytes, replyBytes)) + " → " + Fixed(waited, 0) + ")";
}

BusyLoops::BusyLoops()
{
    for (int i = 0; i < 2; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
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
        waitpid(pid, nullptr, 0);
    }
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
    return met ? "yes" : "**no**";
}

void Fail(const std::string &why)
{
    std::fprintf(stderr, "benchmark: could not measure: %s\n", why.c_str());
    std::exit(1);
}
