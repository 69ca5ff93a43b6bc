// READ, a full connection and SEND of the longest line, click to result,
// against the simulator in this process over a real pty; READ and the
// connection also while two other programs keep both cores busy. After each
// click a bare client makes the same click without the tool: what it takes
// beyond the protocol's floor is the machine's part. The simulators' threads
// run above the tool's priority where allowed.

#include "Bench.h"
#include "BareClient.h"
#include "BenchWindow.h"
#include "app/Controls.h"
#include "app/QtEvents.h"
#include "protocol/Commands.h"
#include "sim/Simulator.h"

#include <QApplication>
#include <QTimer>

#include <array>
#include <cmath>
#include <cstdio>

namespace {

// Two configurations of the same length, so that every READ changes the
// window and every reply takes the same time on the line.
struct Shown
{
    Text record;
    int com1Baud; // index into the baud table
    Text timeout;
};
const std::array<Shown, 2> Configs = {{
    {"9600,none,9600,none,9600,none,9600,none,1000,500", 3, "1000"},
    {"4800,even,4800,even,4800,even,4800,even,2000,600", 2, "2000"},
}};

// One click: how long it took and the best the protocol allows for it.
struct Click
{
    double ms = 0;
    double floorMs = 0;    // the protocol's
    double bareLateMs = 0; // how long the bare client's same click took beyond the protocol's floor
    bool answered = false; // every command was read and answered
    bool deviceCut = false; // the simulator paused 40 ms or more inside a reply: the reply ended there
    std::vector<int> steps; // of the reply wait, per exchange
    std::vector<double> lineMs;
    std::vector<std::size_t> commandBytes;
    std::vector<std::size_t> replyBytes;
    std::vector<Text> commands;
};

// The same click by the bare client, right after the tool's: false when its
// simulator cut a reply (then the click is tried again).
bool ClickBare(BareClient &bare, Click &click, bool connecting)
{
    const double ms = bare.Click(click.commands, connecting);
    click.bareLateMs = ms - click.floorMs;
    return ms >= 0;
}

// Clicks the button. The command of every exchange is shown in SendTextEdit
// just before it goes out, which marks the send; the simulator's log tells
// when the command came through and what it answered.
Click TimedClick(Simulator &sim, BenchWindow &bench, Button *button, bool connecting)
{
    std::vector<Clock::time_point> sends;
    const QMetaObject::Connection marker = QObject::connect(
        Find<EditBox>(bench.window, "SendTextEdit"), &EditBox::contentChanged, [&] { sends.push_back(Clock::now()); });
    sim.ClearLog();
    const Clock::time_point start = Clock::now();
    button->click();
    Click click;
    const Clock::time_point end = Clock::now();
    click.ms = MsBetween(start, end);
    QObject::disconnect(marker);

    std::vector<SimEvent> lines;
    for (const SimEvent &event : sim.Log()) {
        if (event.kind == SimEvent::Kind::Line)
            lines.push_back(event);
        else if (event.kind == SimEvent::Kind::Reply) {
            click.replyBytes.push_back(event.text.size());
            click.deviceCut = click.deviceCut || event.longestPause >= std::chrono::milliseconds(int(SilenceMs));
        }
    }
    click.answered = lines.size() == sends.size() && click.replyBytes.size() == sends.size();
    if (!click.answered)
        return click;
    click.floorMs = connecting ? ReopenMs : 0;
    for (std::size_t i = 0; i < sends.size(); ++i) {
        click.lineMs.push_back(MsBetween(sends[i], lines[i].time));
        click.commandBytes.push_back(lines[i].text.size());
        click.commands.push_back(lines[i].text);
        const double floor = ExchangeFloorMs(click.lineMs[i], click.commandBytes[i], click.replyBytes[i]);
        click.floorMs += floor;
        click.steps.push_back(int(std::lround((floor - ReopenMs - double(click.commandBytes[i]) * ByteMs) / StepMs)));
    }
    return click;
}

int Waits(const Click &click, bool connecting)
{
    int waits = connecting ? 1 : 0;
    for (int steps : click.steps)
        waits += 2 + steps;
    return waits;
}

// The machine's part of the floor, from the bare client's clicks.
struct Machine
{
    double medianLate = 0;
    double worstLate = 0;
};

Machine MachineDuring(const std::vector<Click> &clicks)
{
    std::vector<double> late;
    for (const Click &click : clicks)
        late.push_back(click.bareLateMs);
    return {Median(late), Worst(late)};
}

// Click time beyond the protocol.
std::vector<double> Overheads(const std::vector<Click> &clicks)
{
    std::vector<double> overheads;
    for (const Click &click : clicks)
        overheads.push_back(click.ms - click.floorMs);
    return overheads;
}

std::vector<double> Field(const std::vector<Click> &clicks, double Click::*field)
{
    std::vector<double> values;
    for (const Click &click : clicks)
        values.push_back(click.*field);
    return values;
}

std::vector<double> LineTimes(const std::vector<Click> &clicks, std::size_t exchange)
{
    std::vector<double> values;
    for (const Click &click : clicks)
        values.push_back(click.lineMs.at(exchange));
    return values;
}

// Clicks that did not get their result, by the side that failed: the device
// side when the simulator paused inside a reply long enough to end it there.
struct Failed
{
    int byTool = 0;
    int byDevice = 0;
    int bareCut = 0; // the bare client's simulator cut a reply: the click was taken again

    // A failure of the tool's is told on stderr with what the window showed,
    // for whoever looks into it.
    void Count(const Click &click, const std::string &what, const std::vector<::Text> &messages)
    {
        ++(click.deviceCut ? byDevice : byTool);
        if (click.deviceCut)
            return;
        std::string said;
        for (const ::Text &message : messages)
            said += " \"" + message + "\"";
        std::fprintf(stderr, "benchmark: %s failed by the tool after %.1f ms; %zu of its replies came; messages:%s\n",
                     what.c_str(), click.ms, click.replyBytes.size(), said.empty() ? " none" : said.c_str());
    }
    int Total() const { return byTool + byDevice; }
    std::string Text() const
    {
        return "failed: " + std::to_string(byTool) + " by the tool, " + std::to_string(byDevice) +
               " by the device side (left out)";
    }
};

std::string MachineText(const Machine &machine, int waits, const Failed &failed)
{
    return "machine: a bare client's same click (its " + std::to_string(waits) +
           " timed waits, a bare reader), after each, took median " + Fixed(machine.medianLate) + " ms, worst " +
           Fixed(machine.worstLate) + " ms more (" + std::to_string(failed.bareCut) +
           " cut by its device side, taken again)";
}

void MeasureRead(Simulator &sim, BareClient &bare, BenchWindow &bench, int runs, const std::string &load)
{
    std::vector<Click> clicks;
    Failed failed;
    for (int run = 0; clicks.size() < std::size_t(runs); ++run) { // run 0 warms up
        if (bench.link.LinkOpen != 1)
            ConnectOrFail(bench);
        const Shown &config = Configs[run % 2];
        sim.SetConfig(config.record);
        bare.SetConfig(config.record);
        Click click = TimedClick(sim, bench, Find<Button>(bench.window, "ReadButton"), false);
        const bool shown = bench.face.View.Com1BaudCombo->Selection() == config.com1Baud &&
                           bench.face.View.TimeoutEdit->Content() == config.timeout && bench.link.LinkOpen == 1 &&
                           bench.messages.empty() && click.answered && click.replyBytes.size() == 1;
        if (!shown && run > 0)
            failed.Count(click, "READ", bench.messages);
        bench.messages.clear();
        if (failed.Total() > runs)
            Fail("READ did not show the device's configuration");
        if (shown && run > 0) {
            if (ClickBare(bare, click, false))
                clicks.push_back(click);
            else
                ++failed.bareCut;
        }
    }
    const Machine machine = MachineDuring(clicks);
    const std::vector<double> overheads = Overheads(clicks);
    const double median = Median(overheads);
    const double worst = Worst(overheads);
    PrintRow("READ, click to configuration shown (" + std::to_string(runs) + ")" + load,
             "median " + Fixed(Median(Field(clicks, &Click::ms))) + " ms, worst " +
                 Fixed(Worst(Field(clicks, &Click::ms))) + " ms; " + failed.Text(),
             Fixed(Median(Field(clicks, &Click::floorMs)), 0) + " ms = " +
                 ExchangeFloorParts(Median(LineTimes(clicks, 0)), clicks.front().commandBytes[0],
                                    clicks.front().replyBytes[0]) + ", median; " +
                 MachineText(machine, Waits(clicks.front(), false), failed),
             "median " + Fixed(median) + " ms, worst " + Fixed(worst) + " ms",
             "median within 5 ms of the machine's; none failed by the tool",
             YesNo(median - machine.medianLate < 5 && failed.byTool == 0));
}

void MeasureConnection(Simulator &sim, BareClient &bare, BenchWindow &bench, int runs, const std::string &load)
{
    std::vector<Click> clicks;
    Failed failed;
    Button *conn = Find<Button>(bench.window, "ConnButton");
    for (int run = 0; clicks.size() < std::size_t(runs); ++run) { // run 0 warms up
        Click click = TimedClick(sim, bench, conn, true);
        const bool connected = bench.link.LinkOpen == 1 && conn->Caption() == "    " && bench.messages.empty() &&
                               click.answered && click.replyBytes.size() == 3;
        if (!connected && run > 0)
            failed.Count(click, "a connection", bench.messages);
        bench.messages.clear();
        if (failed.Total() > runs)
            Fail("the tool did not connect");
        if (connected && run > 0) {
            if (ClickBare(bare, click, true))
                clicks.push_back(click);
            else
                ++failed.bareCut;
        }
        if (bench.link.LinkOpen == 1)
            conn->click(); // disconnects
        if (bench.link.LinkOpen != 0)
            Fail("a disconnection failed");
    }
    std::string parts = "200";
    for (std::size_t i = 0; i < 3; ++i)
        parts += " + " + Fixed(ExchangeFloorMs(Median(LineTimes(clicks, i)), clicks.front().commandBytes[i],
                                               clicks.front().replyBytes[i]), 0);
    const Machine machine = MachineDuring(clicks);
    const double overhead = Median(Overheads(clicks));
    const double beyond = (overhead - machine.medianLate) / 3;
    PrintRow("Full connection, click to connected (median of " + std::to_string(runs) + ")" + load,
             Fixed(Median(Field(clicks, &Click::ms))) + " ms; " + failed.Text(),
             Fixed(Median(Field(clicks, &Click::floorMs)), 0) + " ms = " + parts + " (commands of " + std::to_string(clicks.front().commandBytes[0]) + ", " +
                 std::to_string(clicks.front().commandBytes[1]) + ", " + std::to_string(clicks.front().commandBytes[2]) +
                 " bytes, replies of " + std::to_string(clicks.front().replyBytes[0]) + ", " +
                 std::to_string(clicks.front().replyBytes[1]) + ", " + std::to_string(clicks.front().replyBytes[2]) +
                 "); " + MachineText(machine, Waits(clicks.front(), true), failed),
             Fixed(overhead) + " ms; " + Fixed(beyond) + " ms per exchange beyond the machine's",
             "< 5 ms per exchange beyond the machine's (median); none failed by the tool",
             YesNo(beyond < 5 && failed.byTool == 0));
}

// SEND of the longest line the terminal takes: the window is held while the
// line goes out, and no longer.
void MeasureLongLine(BenchWindow &bench, int runs)
{
    if (bench.link.LinkOpen != 1)
        ConnectOrFail(bench);
    std::vector<double> held;
    for (int run = 0; run < runs; ++run) {
        bench.face.View.SendTextEdit->SetContent(Text(LongestTerminalLine, 'x'));
        Clock::time_point last = Clock::now();
        double longest = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            longest = std::max(longest, MsBetween(last, now));
            last = now;
        });
        tick.start(2);
        Find<Button>(bench.window, "SendButton")->click();
        // The echo comes back before the next line goes.
        HandleEventsUntil([&] { return bench.face.View.ReceiveTextEdit->Content().rfind("echo: ", 0) == 0; },
                          std::chrono::seconds(10));
        HandleEventsUntil([] { return false; }, std::chrono::milliseconds(300));
        held.push_back(longest);
    }
    const double line = double(LongestTerminalLine + 2) * ByteMs;
    PrintRow("SEND of the longest line (" + std::to_string(LongestTerminalLine) + " bytes), longest time the window "
             "handles no event (worst of " + std::to_string(runs) + ")",
             Fixed(Worst(held)) + " ms", Fixed(line) + " ms: the line and its CR LF on the wire",
             Fixed(Worst(held) - line) + " ms", "about a second (< 1100 ms)", YesNo(Worst(held) < 1100));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QtEvents events;
    // READs; connections and their busy twins take two fifths as many.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const int connections = std::max(1, runs * 2 / 5);
    Simulator sim;
    sim.SetConnectWindow(false);
    // The simulator's thread takes this thread's priority as it starts.
    const Raised raised = RaiseThisThread();
    const bool started = sim.Start();
    LowerThisThread();
    if (!started)
        Fail("simulator: " + sim.Error());
    BenchWindow bench;
    if (bench.link.SerialPort.PortNumber() != sim.PortNumber())
        Fail("the simulator's port is not the first in the list");
    BareClient bare;

    MeasureRead(sim, bare, bench, runs, "");
    Find<Button>(bench.window, "ConnButton")->click(); // disconnects
    MeasureConnection(sim, bare, bench, connections, "");
    MeasureLongLine(bench, 5);
    {
        const BenchTrace trace(bench);
        MeasureRead(sim, bare, bench, runs, ", the trace on (--trace)");
    }
    Find<Button>(bench.window, "ConnButton")->click();
    {
        const BusyLoops busy;
        MeasureRead(sim, bare, bench, runs, ", both cores busy");
        Find<Button>(bench.window, "ConnButton")->click();
        MeasureConnection(sim, bare, bench, connections, ", both cores busy");
    }
    NoteDevicePriority("The simulator of the READ and connection figures", raised);
    return 0;
}
