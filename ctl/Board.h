#pragma once

#include "host/Notice.h"
#include "protocol/ConfigRecord.h"
#include "host/WaitHandle.h"

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

// What the station's board shows: a row per port with its state and its
// tally, and a header with what is written and where it is recorded. The
// ports' threads change it; the thread that draws it takes a copy whenever
// Changed() is signalled.

enum class PortState {
    Waiting,     // no device; setting mode is offered
    Configuring, // a device took setting mode; Step says how far it is
    Done,        // the last device was done
    Failed,      // the last device failed
    Gone,        // the adapter was unplugged
    Busy,        // another program has the port
};

struct PortRow
{
    using Clock = std::chrono::steady_clock;

    int PortNumber = 0;
    std::string Description; // the adapter's, as `ports` shows it; empty when unknown
    PortState State = PortState::Waiting;
    std::string Step;        // Configuring: the step, in words
    Clock::time_point Since; // Configuring: when the device took the offer
    std::string Version;     // Done: the device's, printable
    double Seconds = 0;      // Done and Failed: how long the device took
    std::string Reason;      // Failed: why, in short; Gone, Busy: why the port cannot be had
    std::string Advice;      // Failed: what the operator does next
    int DoneCount = 0;
    int FailedCount = 0;

    bool operator==(const PortRow &) const = default;
};

struct BoardView
{
    using Clock = std::chrono::steady_clock;

    // The --from file with a colon, then its fields in parts: "com1 115200,even", ... "interval 250".
    std::vector<std::string> Configuration;
    std::string LogFile;
    std::string StartedAt;     // the wall clock's time of the start, as shown
    Clock::time_point Started;
    std::vector<PortRow> Rows; // in port order
    bool Stopping = false;     // the devices in hand are finished, then the station ends
};

// The header of a station writing fromFile's configuration and recording to
// logFile, started now.
BoardView BoardHeader(const std::string &fromFile, const ConfigRecord &configuration, const std::string &logFile);

class Board
{
public:
    explicit Board(BoardView header);
    Board(const Board &) = delete;
    Board &operator=(const Board &) = delete;

    // A port the station works on: a new row, or the row it had before it
    // went away, with its tally.
    void AddPort(int number, const std::string &description);
    // Changes the port's row; told only when it shows differently.
    template <typename Change>
    void Update(int number, Change change)
    {
        const std::lock_guard lock(m_mutex);
        for (PortRow &row : m_view.Rows) {
            if (row.PortNumber != number)
                continue;
            PortRow changed = row;
            change(changed);
            if (changed != row) {
                row = changed;
                m_changed.Raise();
            }
        }
    }
    // The station finishes the devices in hand and ends.
    void Stop();

    // Signalled from a change until the next View().
    WaitHandle Changed() const { return m_changed.Handle(); }
    BoardView View();

private:
    std::mutex m_mutex;
    BoardView m_view;
    Notice m_changed;
};
