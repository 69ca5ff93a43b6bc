// The station's board as text: the words of each state, the header and its
// tally, lines that never wrap, colour only where it means something; and
// the advice for each kind of failure.

#include "ctl/BoardText.h"
#include "ctl/Columns.h"
#include "ctl/PortWatch.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Far enough from the clock's zero that Now minus any running time in these tests is still a valid
// point.
const Clock::time_point Now = Clock::time_point() + 100h;

// A view with six configuration fields, its log and a start that many minutes back; each test adds
// its own rows.
BoardView Header(Clock::duration running = 30min)
{
    BoardView view;
    view.Configuration = {"master.json: com1 115200,even", "com2 4800,odd", "com3 1200,none", "com4 230400,even",
                          "timeout 3000", "interval 250"};
    view.LogFile = "bench.log";
    view.StartedAt = "09:12";
    view.Started = Now - running;
    return view;
}

// A row in the given state and nothing else filled in, so its counts show as zero.
PortRow Row(int number, PortState state, const std::string &description = "FT232R USB UART")
{
    PortRow row;
    row.PortNumber = number;
    row.Description = description;
    row.State = state;
    return row;
}

// The board's line for the port.
std::string LineOf(const std::vector<std::string> &lines, int number)
{
    // The trailing space keeps COM1 from matching the line of COM12.
    const std::string start = "COM" + std::to_string(number) + " ";
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string &l) { return l.starts_with(start); });
    // A missing port yields a marker line, so the comparison fails with the port named rather than
    // reading past the end.
    return line == lines.end() ? std::string("(no line for " + start + ")") : *line;
}

// Without the escape sequences of colour.
std::string Unpainted(std::string line)
{
    // Erases each run from an escape character to the next 'm', which ends a colour sequence.
    for (size_t at; (at = line.find('\x1b')) != std::string::npos;)
        line.erase(at, line.find('m', at) - at + 1);
    return line;
}

} // namespace

TEST(BoardText, EachStateInItsWordsWithWhatGoesWithIt)
{
    PortRow configuring = Row(3, PortState::Configuring);
    configuring.Step = "read-back";
    // 2.4 s in the step shows as 2 s: a running step counts whole seconds, while a finished one
    // (2.14, 4.06) shows one decimal.
    configuring.Since = Now - 2400ms;
    configuring.DoneCount = 12;
    PortRow done = Row(4, PortState::Done);
    done.Version = "TQ-5520 V1.00";
    done.Seconds = 2.14;
    done.DoneCount = 3;
    PortRow failed = Row(5, PortState::Failed);
    failed.Reason = "no answer to the write";
    failed.Advice = "check the cable";
    failed.Seconds = 4.06;
    failed.DoneCount = 1;
    failed.FailedCount = 2;
    // No description is shown as a dash in its column.
    PortRow busy = Row(12, PortState::Busy, "");
    busy.Reason = "cannot be opened: it is in use by another program";

    BoardView view = Header();
    view.Rows = {configuring, done, failed, Row(6, PortState::Waiting), Row(7, PortState::Gone), busy};
    // A line count of 0 here still shows all six rows.
    const std::vector<std::string> lines = BoardLines(view, Now, 120, 0, false);
    const std::pair<int, std::string> expected[] = {
        {3, "COM3   FT232R USB UART    12       0  configuring  read-back, 2 s"},
        {4, "COM4   FT232R USB UART     3       0  done         TQ-5520 V1.00, 2.1 s"},
        {5, "COM5   FT232R USB UART     1       2  failed       check the cable (no answer to the write, 4.1 s)"},
        {6, "COM6   FT232R USB UART     0       0  waiting"},
        {7, "COM7   FT232R USB UART     0       0  gone"},
        {12, "COM12  -                   0       0  busy         cannot be opened: it is in use by another program"},
    };
    for (const auto &[number, line] : expected)
        EXPECT_EQ(LineOf(lines, number), line);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PORT   ADAPTER          DONE  FAILED  STATE"), lines.end());
}

TEST(BoardText, TheHeaderTellsWhatIsWrittenTheLogAndTheTally)
{
    BoardView view = Header(30min);
    view.Rows = {Row(3, PortState::Done), Row(4, PortState::Failed)};
    // Tally: 3 + 2 = 5 done and 1 failed over 30 minutes, which makes 5 / 0.5 h = 10 done an hour.
    view.Rows[0].DoneCount = 3;
    view.Rows[1].DoneCount = 2;
    view.Rows[1].FailedCount = 1;
    std::vector<std::string> lines = BoardLines(view, Now, 200, 0, false);
    EXPECT_EQ(lines[0], "Writing master.json: com1 115200,even; com2 4800,odd; com3 1200,none; com4 230400,even; "
                        "timeout 3000; interval 250");
    // Five done in half an hour.
    EXPECT_EQ(lines[1], "Log bench.log; since 09:12 (30 min); 5 done, 1 failed; 10 done an hour");
    EXPECT_EQ(TallyLine(view, Now), "The station ran 30 min: 5 done, 1 failed.");

    // In its first minute a rate says nothing yet; an hour and more is told in hours.
    EXPECT_EQ(BoardLines(Header(40s), Now, 200, 0, false)[1], "Log bench.log; since 09:12 (under a minute); 0 done, 0 failed");
    // 125 minutes becomes 2 h 05 min, the minutes padded to two digits.
    EXPECT_EQ(TallyLine(Header(125min), Now), "The station ran 2 h 05 min: 0 done, 0 failed.");

    // A narrow terminal gets the header on more lines, cut between fields.
    lines = BoardLines(view, Now, 60, 0, false);
    // At 60 columns the fields break at their semicolons, and continuation lines start with two
    // spaces.
    EXPECT_EQ(lines[0], "Writing master.json: com1 115200,even; com2 4800,odd;");
    EXPECT_EQ(lines[1], "  com3 1200,none; com4 230400,even; timeout 3000;");
    EXPECT_EQ(lines[2], "  interval 250");

    view.Stopping = true;
    lines = BoardLines(view, Now, 200, 0, false);
    // With Stopping set, a line follows the two header lines.
    EXPECT_EQ(lines[2], "Stopping: the devices in hand are finished, then the station ends");
}

// A line as wide as the terminal would wrap, and the board redrawn over it
// would climb into the lines above.
TEST(BoardText, NoLineIsWiderThanTheTerminalAndWhatToDoStaysInSight)
{
    // Wide characters in the adapter's description take two columns each, so its byte count says
    // nothing of its width.
    PortRow failed = Row(5, PortState::Failed, "USB \xE4\xB8\xB2\xE5\x8F\xA3\xE8\xBD\xAC\xE6\x8D\xA2\xE5\x99\xA8 (COM5)"); // USB 串口转换器
    failed.Reason = "read-back differs";
    failed.Advice = "switch it off and on again";
    // Port 120 with a 60-column description and an 80-column version is on its own wider than
    // every terminal tried here.
    PortRow done = Row(120, PortState::Done, std::string(60, 'x'));
    done.Version = std::string(80, 'v');
    BoardView view = Header();
    view.Rows = {failed, done, Row(7, PortState::Waiting)};
    view.Stopping = true;
    for (const int columns : {20, 40, 80, 132}) {
        for (const bool colour : {false, true}) {
            for (const std::string &line : BoardLines(view, Now, columns, 0, colour))
                EXPECT_LT(Columns(Unpainted(line)), columns) << columns << ": " << line;
        }
        // From 80 columns the advice must survive the fitting; narrower terminals may cut it.
        if (columns >= 80)
            EXPECT_NE(LineOf(BoardLines(view, Now, columns, 0, false), 5).find("switch it off and on again"),
                      std::string::npos)
                << columns;
    }

    // Rows that do not fit in the terminal's lines are summed up in the last.
    view.Rows.resize(12, Row(9, PortState::Waiting));
    const std::vector<std::string> lines = BoardLines(view, Now, 80, 10, false);
    EXPECT_EQ(lines.size(), 9u);
    // In 10 lines the board gives 9: two of the twelve rows are shown and the last line counts the
    // other 10.
    EXPECT_EQ(lines.back(), "... and 10 more ports: a taller window shows them");
}

TEST(BoardText, ColourOnlyForDoneAndFailedAndOnlyWhenAsked)
{
    BoardView view = Header();
    view.Rows = {Row(3, PortState::Done), Row(4, PortState::Failed), Row(5, PortState::Waiting),
                 Row(6, PortState::Configuring), Row(7, PortState::Gone)};
    const std::vector<std::string> painted = BoardLines(view, Now, 100, 0, true);
    // Done and failed get different colours, each sequence right before its word.
    EXPECT_NE(LineOf(painted, 3).find("\x1b[32mdone"), std::string::npos) << LineOf(painted, 3);
    EXPECT_NE(LineOf(painted, 4).find("\x1b[1;31mfailed"), std::string::npos) << LineOf(painted, 4);
    for (const std::string &line : painted) {
        // Every painted line closes with the same ending sequence, so no colour runs on into the
        // next line.
        if (line.find('\x1b') != std::string::npos)
            EXPECT_TRUE(line.ends_with("\x1b[0m")) << line;
    }
    // Waiting, configuring and gone stay unpainted even with colour asked.
    for (const int number : {5, 6, 7})
        EXPECT_EQ(LineOf(painted, number).find('\x1b'), std::string::npos) << LineOf(painted, number);
    for (const std::string &line : BoardLines(view, Now, 100, 0, false))
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
}

// Columns counts what a terminal shows: two for a wide character, none for a combining mark, one
// for each byte that is not UTF-8.
TEST(Columns, WideCharactersTakeTwoAndNoneIsCutInHalf)
{
    const std::string chuan = "\xE4\xB8\xB2"; // 串
    const std::string ellipsis = "\xE2\x80\xA6";
    struct Case
    {
        std::string text;
        int columns;
        int fits;
        std::string fitted;
    };
    // FitColumns keeps what fits and ends with an ellipsis of one column: COM33 in 4 is COM plus
    // the ellipsis. Two wide characters in 4 would leave no column for it, so only one is kept, 3
    // columns in all.
    const Case cases[] = {
        {"COM3", 4, 4, "COM3"},
        {"COM33", 5, 4, "COM" + ellipsis},
        {chuan + chuan + "ab", 6, 6, chuan + chuan + "ab"},
        {chuan + chuan + "ab", 6, 4, chuan + ellipsis},   // the second 串 would reach past the ellipsis
        {chuan + chuan + "ab", 6, 3, chuan + ellipsis},
        {"e\xCC\x81t\xC3\xA9", 3, 2, "e\xCC\x81" + ellipsis}, // a combining accent takes no column
        {"\xFF\xFE" "ab", 4, 3, "\xFF\xFE" + ellipsis},          // bytes that are no UTF-8: a column each
        {"abc", 3, 0, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Columns(c.text), c.columns) << c.text;
        EXPECT_EQ(FitColumns(c.text, c.fits), c.fitted) << c.text << " in " << c.fits;
        // Whatever is cut, the result never needs more columns than allowed, even 0.
        EXPECT_LE(Columns(FitColumns(c.text, c.fits)), c.fits) << c.text;
    }
    // Padding is to columns: a wide character of 2 gets two spaces to reach 4.
    EXPECT_EQ(PadColumns(chuan, 4), chuan + "  ");
}

// The reason and the advice come from the status, whether the device refused setting mode, and the
// first step that failed.
TEST(Advice, DecidedFromTheKindOfFailure)
{
    struct Case
    {
        int status;
        bool refused;
        std::optional<StepFailure> first;
        FailureAdvice advice;
    };
    // A refusal wins over everything; a first failure names its step, the third StepFailure member
    // turning a read into the read-back; with no step failure the status alone decides, 130 being
    // told as interrupted.
    const Case cases[] = {
        {DeviceFailed, true, {}, {"refused setting mode", "switch it off and on again"}},
        {DeviceFailed, false, StepFailure{Step::Version, Outcome::NoAnswer}, {"no answer for its version", "check the cable"}},
        {DeviceFailed, false, StepFailure{Step::ReadConfiguration, Outcome::NoAnswer}, {"no answer to the read", "check the cable"}},
        {DeviceFailed, false, StepFailure{Step::WriteConfiguration, Outcome::NoAnswer, true},
         {"no answer to the write", "check the cable"}},
        {DeviceFailed, false, StepFailure{Step::ReadConfiguration, Outcome::NoAnswer, true},
         {"no answer to the read-back", "check the cable"}},
        {PortUnavailable, false, StepFailure{Step::WriteConfiguration, Outcome::ReopenFailed, true},
         {"the adapter went away", "check the cable"}},
        {DeviceFailed, false, StepFailure{Step::LeaveSetting, Outcome::NoAnswer, true},
         {"not back in working mode", "switch it off and on again"}},
        {ReadBackDiffers, false, {}, {"read-back differs", "switch it off and on again"}},
        {DeviceFailed, false, {}, {"incomplete configuration", "switch it off and on again"}},
        {130, false, {}, {"interrupted", "switch it off and on again"}},
    };
    for (const Case &c : cases) {
        DeviceResult result;
        result.Status = c.status;
        result.Refused = c.refused;
        // Refused and EnteredSettingMode are set as opposites in every case.
        result.EnteredSettingMode = !c.refused;
        EXPECT_EQ(AdviceFor(result, c.first), c.advice) << c.advice.Reason;
    }
}
