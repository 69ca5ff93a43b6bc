#pragma once

#include "ctl/Board.h"
#include "ctl/Terminal.h"

#include <chrono>
#include <ostream>
#include <sstream>
#include <string>

// What the station writes. On a terminal, its board: redrawn in place at
// the bottom when it changed, and once a second for its clocks, with the
// device lines and the messages scrolling above it; a bell for each device
// that fails, unless quiet. Anywhere else (a pipe, a file) the lines and
// messages go out as they come, unchanged, and nothing else.
class StationScreen
{
public:
    using Clock = std::chrono::steady_clock;

    StationScreen(Board &board, bool quiet, std::ostream &out, std::ostream &err);
    // What is still held goes out.
    ~StationScreen();
    StationScreen(const StationScreen &) = delete;
    StationScreen &operator=(const StationScreen &) = delete;

    // Where the station's lines and messages go: on a terminal they are held
    // for the next Show().
    std::ostream &Out() { return m_drawing ? m_heldOut : m_out; }
    std::ostream &Err() { return m_drawing ? m_heldErr : m_err; }

    // Signalled when the board changed.
    WaitHandle Changed() const { return m_board.Changed(); }
    // When Show() is due at the latest.
    Clock::time_point Due() const { return m_due; }
    // Writes what is held, and the board when it shows differently.
    void Show();
    // The last board, the tally under it, and the terminal left below them.
    void End();
    // The standard output could not be written.
    bool OutputFailed() const { return !m_out; }

private:
    void Draw(const BoardView &view);
    void Flush();

    Board &m_board;
    const bool m_quiet;
    std::ostream &m_out;
    std::ostream &m_err;
    Terminal m_terminal;
    bool m_drawing = false;
    bool m_colour = false;
    std::ostringstream m_heldOut;
    std::ostringstream m_heldErr;
    std::string m_shown;  // the board as it was drawn last
    size_t m_lines = 0;   // lines of the board on the terminal, the cursor below them
    int m_failed = 0;     // failed devices rung for
    Clock::time_point m_due = Clock::time_point::max();
};
