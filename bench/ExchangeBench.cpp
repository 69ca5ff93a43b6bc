// READ, a full connection and SEND of the longest line, click to result,
// against the simulator in this process over a real pty; READ and the
// connection also while two other programs keep both cores busy.

#include "Bench.h"
#include "BenchWindow.h"
#include "app/Controls.h"
#include "protocol/Commands.h"
#include "sim/Simulator.h"

#include <QApplication>
#include <QTimer>

#include <array>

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
    double floorMs = 0;
    bool answered = false; // every command was read and answered
    std::vector<double> lineMs;
    std::vector<std::size_t> commandBytes;
    std::vector<std::size_t> replyBytes;
};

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
    click.ms = MsBetween(start, Clock::now());
    QObject::disconnect(marker);

    std::vector<SimEvent> lines;
    for (const SimEvent &event : sim.Log()) {
        if (event.kind == SimEvent::Kind::Line)
            lines.push_back(event);
        else if (event.kind == SimEvent::Kind::Reply)
            click.replyBytes.push_back(event.text.size());
    }
    click.answered = lines.size() == sends.size() && click.replyBytes.size() == sends.size();
    if (!click.answered)
        return click;
    click.floorMs = connecting ? ReopenMs : 0;
    for (std::size_t i = 0; i < sends.size(); ++i) {
        click.lineMs.push_back(MsBetween(sends[i], lines[i].time));
        click.commandBytes.push_back(lines[i].text.size());
        click.floorMs += ExchangeFloorMs(click.lineMs[i], click.commandBytes[i], click.replyBytes[i]);
    }
    return click;
}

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

std::string Spoiled(int spoiled)
{
    return spoiled == 0 ? std::string() : "; " + std::to_string(spoiled) + " failed, left out";
}

void MeasureRead(Simulator &sim, BenchWindow &bench, int runs, const std::string &load, double goalMedian,
                 double goalWorst)
{
    std::vector<Click> clicks;
    int spoiled = 0;
    for (int run = 0; clicks.size() < std::size_t(runs); ++run) { // run 0 warms up
        if (bench.link.LinkOpen != 1)
            ConnectOrFail(bench);
        const Shown &config = Configs[run % 2];
        sim.SetConfig(config.record);
        const Click click = TimedClick(sim, bench, Find<Button>(bench.window, "ReadButton"), false);
        const bool shown = bench.link.Window.Com1BaudCombo->Selection() == config.com1Baud &&
                           bench.link.Window.TimeoutEdit->Content() == config.timeout && bench.link.LinkOpen == 1 &&
                           bench.messages.empty() && click.answered && click.replyBytes.size() == 1;
        bench.messages.clear();
        if (!shown && ++spoiled > runs)
            Fail("READ did not show the device's configuration");
        if (shown && run > 0)
            clicks.push_back(click);
    }
    const std::vector<double> overheads = Overheads(clicks);
    const double median = Median(overheads);
    const double worst = Worst(overheads);
    PrintRow("READ, click to configuration shown (" + std::to_string(runs) + Spoiled(spoiled) + ")" + load,
             "median " + Fixed(Median(Field(clicks, &Click::ms))) + " ms, worst " +
                 Fixed(Worst(Field(clicks, &Click::ms))) + " ms",
             Fixed(Median(Field(clicks, &Click::floorMs)), 0) + " ms = " +
                 ExchangeFloorParts(Median(LineTimes(clicks, 0)), clicks.front().commandBytes[0],
                                    clicks.front().replyBytes[0]) + ", median",
             "median " + Fixed(median) + " ms, worst " + Fixed(worst) + " ms",
             "< " + Fixed(goalMedian, 0) + " ms median" + (goalWorst > 0 ? ", < " + Fixed(goalWorst, 0) + " ms worst" : ""),
             YesNo(median < goalMedian && (goalWorst <= 0 || worst < goalWorst)));
}

void MeasureConnection(Simulator &sim, BenchWindow &bench, int runs, const std::string &load, double goalPerExchange)
{
    std::vector<Click> clicks;
    int spoiled = 0;
    Button *conn = Find<Button>(bench.window, "ConnButton");
    for (int run = 0; clicks.size() < std::size_t(runs); ++run) { // run 0 warms up
        const Click click = TimedClick(sim, bench, conn, true);
        const bool connected = bench.link.LinkOpen == 1 && conn->Caption() == "    " && bench.messages.empty() &&
                               click.answered && click.replyBytes.size() == 3;
        bench.messages.clear();
        if (!connected && ++spoiled > runs)
            Fail("the tool did not connect");
        if (connected && run > 0)
            clicks.push_back(click);
        if (bench.link.LinkOpen == 1)
            conn->click(); // disconnects
        if (bench.link.LinkOpen != 0)
            Fail("a disconnection failed");
    }
    std::string parts = "200";
    for (std::size_t i = 0; i < 3; ++i)
        parts += " + " + Fixed(ExchangeFloorMs(Median(LineTimes(clicks, i)), clicks.front().commandBytes[i],
                                               clicks.front().replyBytes[i]), 0);
    const double overhead = Median(Overheads(clicks));
    PrintRow("Full connection, click to connected (median of " + std::to_string(runs) + Spoiled(spoiled) + ")" + load,
             Fixed(Median(Field(clicks, &Click::ms))) + " ms",
             Fixed(Median(Field(clicks, &Click::floorMs)), 0) + " ms = " + parts + " (commands of " +
                 std::to_string(clicks.front().commandBytes[0]) + ", " + std::to_string(clicks.front().commandBytes[1]) +
                 ", " + std::to_string(clicks.front().commandBytes[2]) + " bytes, replies of " +
                 std::to_string(clicks.front().replyBytes[0]) + ", " + std::to_string(clicks.front().replyBytes[1]) +
                 ", " + std::to_string(clicks.front().replyBytes[2]) + ")",
             Fixed(overhead) + " ms, " + Fixed(overhead / 3) + " ms per exchange",
             "< " + Fixed(goalPerExchange, 0) + " ms per exchange (median)", YesNo(overhead / 3 < goalPerExchange));
}

// SEND of the longest line the terminal takes: the window is held while the
// line goes out, and no longer.
void MeasureLongLine(BenchWindow &bench, int runs)
{
    if (bench.link.LinkOpen != 1)
        ConnectOrFail(bench);
    std::vector<double> held;
    for (int run = 0; run < runs; ++run) {
        bench.link.Window.SendTextEdit->SetContent(Text(LongestTerminalLine, 'x'));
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
        HandleEventsUntil([&] { return bench.link.Window.ReceiveTextEdit->Content().rfind("echo: ", 0) == 0; },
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
    Simulator sim;
    sim.SetConnectWindow(false);
    if (!sim.Start())
        Fail("simulator: " + sim.Error());
    BenchWindow bench;
    if (bench.link.SerialPort.PortNumber() != sim.PortNumber())
        Fail("the simulator's port is not the first in the list");

    MeasureRead(sim, bench, 50, "", 5, 0);
    Find<Button>(bench.window, "ConnButton")->click(); // disconnects
    MeasureConnection(sim, bench, 20, "", 5);
    MeasureLongLine(bench, 5);
    Find<Button>(bench.window, "ConnButton")->click();
    {
        const BusyLoops busy;
        MeasureRead(sim, bench, 50, ", both cores busy", 10, 60);
        Find<Button>(bench.window, "ConnButton")->click();
        MeasureConnection(sim, bench, 20, ", both cores busy", 10);
    }
    return 0;
}
