#include "ctl/BoardText.h"

#include "ctl/Columns.h"

#include <algorithm>
#include <cstdio>

namespace {

const char *const Green = "\x1b[32m";
const char *const Red = "\x1b[1;31m";
const char *const Plain = "\x1b[0m";

// The widest state word, "configuring".
constexpr int StateColumns = 11;

std::string Duration(std::chrono::steady_clock::duration elapsed)
{
    const long long minutes = std::chrono::duration_cast<std::chrono::minutes>(elapsed).count();
    char text[48];
    if (minutes < 1)
        return "under a minute";
    if (minutes < 60)
        std::snprintf(text, sizeof text, "%lld min", minutes);
    else
        std::snprintf(text, sizeof text, "%lld h %02lld min", minutes / 60, minutes % 60);
    return text;
}

std::string Seconds(double seconds, bool tenths)
{
    char text[32];
    std::snprintf(text, sizeof text, tenths ? "%.1f s" : "%.0f s", seconds);
    return text;
}

// The parts, separated by "; ", on as few lines as they fit on; a line
// that goes on is indented. A part too long for a line of its own is cut.
void Wrapped(const std::vector<std::string> &parts, int room, std::vector<std::string> &lines)
{
    std::string line;
    for (const std::string &part : parts) {
        const std::string joined = line.empty() ? part : line + "; " + part;
        if (line.empty() || Columns(joined) <= room) {
            line = joined;
            continue;
        }
        lines.push_back(FitColumns(line + ";", room));
        line = "  " + part;
    }
    lines.push_back(FitColumns(line, room));
}

std::string RightAligned(int number, int columns)
{
    const std::string text = std::to_string(number);
    return std::string(text.size() < size_t(columns) ? columns - text.size() : 0, ' ') + text;
}

// Done and failed in all; with rate, the done an hour, from a minute on.
std::string Tally(const BoardView &view, std::chrono::steady_clock::time_point now, bool rate)
{
    int done = 0;
    int failed = 0;
    for (const PortRow &row : view.Rows) {
        done += row.DoneCount;
        failed += row.FailedCount;
    }
    std::string tally = std::to_string(done) + " done, " + std::to_string(failed) + " failed";
    const double seconds = std::chrono::duration<double>(now - view.Started).count();
    // Under a minute a rate an hour says more about the start than the bench.
    if (rate && seconds >= 60)
        tally += "; " + std::to_string(static_cast<long long>(done * 3600.0 / seconds + 0.5)) + " done an hour";
    return tally;
}

// The state and what goes with it.
std::string StateDetail(const PortRow &row, std::chrono::steady_clock::time_point now)
{
    switch (row.State) {
    case PortState::Configuring:
        return row.Step + ", " + Seconds(std::chrono::duration<double>(now - row.Since).count(), false);
    case PortState::Done: return row.Version + ", " + Seconds(row.Seconds, true);
    // What to do comes first: on a narrow terminal the reason is cut, not it.
    case PortState::Failed: return row.Advice + " (" + row.Reason + ", " + Seconds(row.Seconds, true) + ")";
    case PortState::Busy: return row.Reason;
    default: return {};
    }
}

} // namespace

const char *StateWord(PortState state)
{
    switch (state) {
    case PortState::Waiting: return "waiting";
    case PortState::Configuring: return "configuring";
    case PortState::Done: return "done";
    case PortState::Failed: return "failed";
    case PortState::Gone: return "gone";
    case PortState::Busy: return "busy";
    }
    return "";
}

std::vector<std::string> BoardLines(const BoardView &view, std::chrono::steady_clock::time_point now, int columns,
                                    int lines, bool colour)
{
    const int room = std::max(columns - 1, 1);
    std::vector<std::string> board;
    std::vector<std::string> writing = view.Configuration;
    if (!writing.empty()) {
        writing.front() = "Writing " + writing.front();
        Wrapped(writing, room, board);
    }
    Wrapped({"Log " + view.LogFile, "since " + view.StartedAt + " (" + Duration(now - view.Started) + ")",
             Tally(view, now, true)},
            room, board);
    if (view.Stopping)
        board.push_back(FitColumns("Stopping: the devices in hand are finished, then the station ends", room));
    board.emplace_back();

    int portColumns = 4;
    int adapterColumns = 7;
    for (const PortRow &row : view.Rows) {
        portColumns = std::max(portColumns, Columns("COM" + std::to_string(row.PortNumber)));
        adapterColumns = std::max(adapterColumns, Columns(row.Description));
    }
    // The adapter's column gives way first, to keep the state and what to do
    // in sight: "switch it off and on again" takes 26 columns.
    const int fixed = portColumns + 2 + 2 + 4 + 2 + 6 + 2 + StateColumns + 2;
    adapterColumns = std::clamp(std::min(adapterColumns, room - fixed - 28), 7, 32);
    const auto prefix = [&](const std::string &port, const std::string &adapter, const std::string &done,
                            const std::string &failed) {
        return PadColumns(port, portColumns) + "  " + PadColumns(adapter, adapterColumns) + "  " + done + "  " + failed +
               "  ";
    };
    board.push_back(FitColumns(prefix("PORT", "ADAPTER", "DONE", "FAILED") + "STATE", room));

    // With too few lines, the last one says how many rows did not fit.
    size_t shown = view.Rows.size();
    if (lines > 0 && board.size() + shown > size_t(lines - 1))
        shown = size_t(std::max<int>(0, lines - 2 - int(board.size())));
    for (size_t i = 0; i < shown; ++i) {
        const PortRow &row = view.Rows[i];
        const std::string start = FitColumns(prefix("COM" + std::to_string(row.PortNumber),
                                                    row.Description.empty() ? "-" : row.Description,
                                                    RightAligned(row.DoneCount, 4), RightAligned(row.FailedCount, 6)),
                                             room);
        std::string state = PadColumns(StateWord(row.State), StateColumns);
        const std::string detail = StateDetail(row, now);
        if (!detail.empty())
            state += "  " + detail;
        while (!state.empty() && state.back() == ' ')
            state.pop_back();
        state = FitColumns(state, room - Columns(start));
        const char *paint = !colour                            ? nullptr
                            : row.State == PortState::Done    ? Green
                            : row.State == PortState::Failed ? Red
                                                              : nullptr;
        board.push_back(paint != nullptr && !state.empty() ? start + paint + state + Plain : start + state);
    }
    if (shown < view.Rows.size())
        board.push_back(FitColumns("... and " + std::to_string(view.Rows.size() - shown) +
                                       " more ports: a taller window shows them",
                                   room));
    return board;
}

std::string TallyLine(const BoardView &view, std::chrono::steady_clock::time_point now)
{
    return "The station ran " + Duration(now - view.Started) + ": " + Tally(view, now, false) + ".";
}
