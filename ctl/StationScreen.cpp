#include "ctl/StationScreen.h"

#include "ctl/BoardText.h"

#include <cstdlib>

namespace {

using namespace std::chrono_literals;

// Moves the cursor up to the board's first line.
std::string Up(size_t lines)
{
    return lines == 0 ? std::string("\r") : "\r\x1b[" + std::to_string(lines) + "A";
}

const char *const EraseLine = "\x1b[K";
const char *const EraseBelow = "\x1b[J";

} // namespace

StationScreen::StationScreen(Board &board, bool quiet, std::ostream &out, std::ostream &err)
    : m_board(board), m_quiet(quiet), m_out(out), m_err(err)
{
    m_drawing = m_terminal.Redraws();
    // NO_COLOR, set and not empty, asks for no colour.
    const char *noColour = std::getenv("NO_COLOR");
    m_colour = m_drawing && (noColour == nullptr || *noColour == '\0');
    if (m_drawing)
        m_due = Clock::now();
}

StationScreen::~StationScreen()
{
    Flush();
}

void StationScreen::Flush()
{
    if (!m_drawing)
        return;
    m_out << m_heldOut.str() << std::flush;
    m_err << m_heldErr.str() << std::flush;
    m_heldOut.str({});
    m_heldErr.str({});
}

void StationScreen::Show()
{
    const BoardView view = m_board.View();
    if (m_drawing)
        Draw(view);
}

void StationScreen::Draw(const BoardView &view)
{
    const Clock::time_point now = Clock::now();
    m_due = now + 1s;
    const Terminal::Size size = m_terminal.Measure();
    std::string board;
    const std::vector<std::string> lines = BoardLines(view, now, size.Columns, size.Lines, m_colour);
    for (const std::string &line : lines)
        board += line + EraseLine + "\n";
    int failed = 0;
    for (const PortRow &row : view.Rows)
        failed += row.FailedCount;
    const bool ring = failed > m_failed && !m_quiet;
    m_failed = failed;
    const std::string above = m_heldOut.str();
    const std::string said = m_heldErr.str();
    if (board == m_shown && above.empty() && said.empty() && !ring)
        return;

    // What is said goes above the board: the board is erased, the lines
    // scroll up, and the board is drawn again below them. Otherwise the
    // board is written over itself, line by line, without a flicker.
    std::string frame = Up(m_lines);
    if (!above.empty() || !said.empty()) {
        frame += EraseBelow;
        if (!said.empty()) {
            // The messages go to the standard error, in their place between.
            m_out << frame << std::flush;
            m_err << said << std::flush;
            frame.clear();
        }
        frame += above;
    }
    frame += board;
    frame += EraseBelow;
    if (ring)
        frame += '\a';
    m_out << frame << std::flush;
    m_heldOut.str({});
    m_heldErr.str({});
    m_shown = board;
    m_lines = lines.size();
}

void StationScreen::End()
{
    if (!m_drawing)
        return;
    // The station has ended: the last board says no more that it stops.
    BoardView view = m_board.View();
    view.Stopping = false;
    m_shown.clear();
    Draw(view);
    m_out << TallyLine(view, Clock::now()) << "\n" << std::flush;
    // The board stays as it is: nothing draws over it any more.
    m_lines = 0;
    m_drawing = false;
}
