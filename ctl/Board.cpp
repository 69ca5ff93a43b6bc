/*
 * Builds the station board's header and keeps its rows, which port threads change under one mutex
 * while the drawing thread copies them. Each change raises a notice that the drawer waits on; View
 * clears that notice and returns a whole copy.
 */
#include "ctl/Board.h"

#include "ctl/Printable.h"

#include <algorithm>
#include <ctime>

BoardView BoardHeader(const std::string &fromFile, const ConfigRecord &configuration, const std::string &logFile)
{
    BoardView view;
    // File names are anybody's bytes: none may reach the terminal as an
    // escape sequence.
    view.Configuration.push_back(PrintableLine(fromFile) + ": com1 " + ChannelText(0, configuration.Channels[0]) + "," +
                                 ChannelText(1, configuration.Channels[1]));
    for (size_t k = 1; k < 4; ++k)
        view.Configuration.push_back("com" + std::to_string(k + 1) + " " + ChannelText(2 * k, configuration.Channels[2 * k]) +
                                     "," + ChannelText(2 * k + 1, configuration.Channels[2 * k + 1]));
    // Device values pass through PrintableLine too before reaching the terminal.
    view.Configuration.push_back("timeout " + PrintableLine(DeviceText(configuration.Timeout)));
    view.Configuration.push_back("interval " + PrintableLine(DeviceText(configuration.Interval)));
    view.LogFile = PrintableLine(logFile);
    view.Started = std::chrono::steady_clock::now();
    // Only the thread that starts the station asks for the local time.
    const std::time_t now = std::time(nullptr);
    // "?" stays if localtime fails. Sixteen bytes hold "HH:MM" with room to spare.
    char clock[16] = "?";
    if (const std::tm *local = std::localtime(&now))
        std::strftime(clock, sizeof clock, "%H:%M", local);
    view.StartedAt = clock;
    return view;
}

Board::Board(BoardView header) : m_view(std::move(header)) {}

void Board::AddPort(int number, const std::string &description)
{
    const std::lock_guard lock(m_mutex);
    // Rows stay ascending by port number. With rows 2 and 5, adding 3 inserts between them, while
    // adding 5 again finds the old row with its tally.
    auto row = std::find_if(m_view.Rows.begin(), m_view.Rows.end(),
                            [number](const PortRow &r) { return r.PortNumber >= number; });
    if (row == m_view.Rows.end() || row->PortNumber != number) {
        row = m_view.Rows.insert(row, PortRow{});
        row->PortNumber = number;
    }
    // An empty description keeps the one already shown.
    if (!description.empty())
        row->Description = description;
    // Raised even when the row is unchanged.
    m_changed.Raise();
}

void Board::Stop()
{
    const std::lock_guard lock(m_mutex);
    // Stop can be called any number of times; only the first call raises a change.
    if (!m_view.Stopping) {
        m_view.Stopping = true;
        m_changed.Raise();
    }
}

BoardView Board::View()
{
    // Cleared first: a change made while the copy is taken is seen again.
    m_changed.Clear();
    // The copy is returned whole, so the drawer reads it without the lock.
    const std::lock_guard lock(m_mutex);
    return m_view;
}
