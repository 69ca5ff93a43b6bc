#pragma once

#include "Bench.h"

#include <thread>

// The floor of reply publication: the smallest reader with the tool's path. A
// thread polls the descriptor and ends a reply once the line has been silent
// for 40 ms, then tells a second thread through a pipe; that thread (the one
// that calls WaitForEnd) wakes from its poll of the pipe. The rest of the
// tool's cost, handing the bytes to the window and showing them, is what the
// tool adds to it.
class BareReader
{
public:
    // Reads fd (a pty slave, raw) until destroyed; does not own it.
    explicit BareReader(int fd);
    ~BareReader();
    BareReader(const BareReader &) = delete;
    BareReader &operator=(const BareReader &) = delete;

    // Waits for the end of a reply at most timeout; false when none came.
    bool WaitForEnd(Clock::time_point &endedAt, std::chrono::milliseconds timeout);
    // How many reply ends came within the time given, for a reply that came
    // in more than one piece.
    int EndsWithin(std::chrono::milliseconds time);
    // Drops the ends told and not yet waited for: a reply that came in two
    // pieces leaves one.
    void DropEnds();

private:
    void Run();

    int m_fd;
    int m_stop[2] = {-1, -1};
    int m_ended[2] = {-1, -1};
    std::thread m_thread;
};
