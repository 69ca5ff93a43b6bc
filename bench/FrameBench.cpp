// Replies through the receive path: from the write of a reply's last byte
// into a pty master until the GUI thread sees it in ReceiveTextEdit with
// ResponseReady at 1; on an idle machine, with both cores busy, and with the
// GUI thread held up in the middle of each reply.

#include "Bench.h"
#include "BenchWindow.h"
#include "host/PortFolder.h"
#include "sim/PortLink.h"
#include "sim/Pty.h"

#include <QApplication>

#include <limits>
#include <random>
#include <thread>

#include <unistd.h>

namespace {

const Text ShortReply = "setting ok\r\n";

// Writes the reply a byte time apart. Before the last byte it waits a further
// random part of a byte time, as the bytes of a real device fall.
void WriteReply(int master, const Text &reply, std::chrono::microseconds extra, Clock::time_point &lastByte)
{
    const auto byteTime = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ByteMs));
    Clock::time_point when = Clock::now();
    for (std::size_t i = 0; i < reply.size(); ++i) {
        const bool last = i + 1 == reply.size();
        if (last)
            when += extra;
        std::this_thread::sleep_until(when);
        if (last)
            lastByte = Clock::now();
        if (write(master, &reply[i], 1) != 1)
            return;
        when += byteTime;
    }
}

struct Outcome
{
    std::vector<double> delays; // last byte to publication
    int cut = 0;                // replies that came out in more than one piece, or not at all
};

// holdUpMs > 0: the GUI thread is held up that long once the reply's tenth
// byte has been handled.
Outcome Measure(BenchWindow &bench, int master, const Text &reply, int replies, int holdUpMs)
{
    std::mt19937 random(5520);
    std::uniform_int_distribution<int> phase(0, 1000);
    std::uniform_int_distribution<int> pause(5, 15);
    int ends = 0;
    int bytes = 0;
    const QMetaObject::Connection counting = QObject::connect(&bench.link.SerialPort, &SerialPortUnit::lineSilent, [&] { ++ends; });
    const QMetaObject::Connection holding = QObject::connect(&bench.link.SerialPort, &SerialPortUnit::dataReceived, [&](int) {
        if (++bytes == 10 && holdUpMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(holdUpMs));
    });
    Outcome outcome;
    for (int n = 0; n <= replies; ++n) { // reply 0 warms up
        // As an exchange does before it sends.
        bench.link.Framer.ResponseReady = 0;
        bench.link.Window.ReceiveTextEdit->SetContent({});
        ends = 0;
        bytes = 0;
        Clock::time_point lastByte;
        std::thread writer(WriteReply, master, reply, std::chrono::microseconds(phase(random)), std::ref(lastByte));
        const bool seen = HandleEventsUntil(
            [&] { return bench.link.Framer.ResponseReady == 1 && bench.link.Window.ReceiveTextEdit->Content() == reply; },
            std::chrono::seconds(2));
        const Clock::time_point seenAt = Clock::now();
        writer.join();
        HandleEventsUntil([] { return false; }, std::chrono::milliseconds(60 + pause(random)));
        if (n == 0)
            continue;
        if (!seen || ends != 1)
            ++outcome.cut;
        else
            outcome.delays.push_back(MsBetween(lastByte, seenAt));
    }
    QObject::disconnect(counting);
    QObject::disconnect(holding);
    return outcome;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const int replies = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    std::string slave;
    std::string error;
    const int master = OpenRawPty(slave, error);
    if (master < 0)
        Fail("pty: " + error);
    const int number = LinkPort(slave, 0, error);
    if (number == 0)
        Fail("port link: " + error);
    {
        BenchWindow bench;
        if (bench.link.SerialPort.PortNumber() != number || !bench.link.SerialPort.Open())
            Fail("the tool could not open the pty");

        // One row of publication delays, met when the median is at most
        // medianAtMost, the p99 under p99Below and no reply was cut.
        const auto printPublication = [replies](const std::string &condition, const Outcome &outcome,
                                                const std::string &goal, double medianAtMost, double p99Below) {
            const double median = Median(outcome.delays);
            const double p99 = Percentile(outcome.delays, 99);
            PrintRow("Reply publication after its last byte (" + std::to_string(replies) + " replies)" + condition,
                     "median " + Fixed(median, 2) + " ms, p99 " + Fixed(p99, 2) + " ms; " +
                         std::to_string(outcome.cut) + " cut in two",
                     "40 ms of silence",
                     "median " + Fixed(median - SilenceMs, 2) + " ms, p99 " + Fixed(p99 - SilenceMs, 2) + " ms", goal,
                     YesNo(median <= medianAtMost && p99 < p99Below && outcome.cut == 0));
        };

        const Outcome idle = Measure(bench, master, ShortReply, replies, 0);
        printPublication("", idle, "median 40–41 ms, p99 < 43 ms, none cut", 41, 43);

        Outcome busy;
        {
            const BusyLoops loops;
            busy = Measure(bench, master, ShortReply, replies, 0);
        }
        printPublication(", both cores busy", busy, "p99 < 45 ms, none cut",
                         std::numeric_limits<double>::infinity(), 45);

        // A configuration reply of 62 bytes, 64 ms on the line; the GUI thread
        // is held up 150 ms after its tenth byte.
        const Text config = "+++@@@AAA=9600,none,9600,none,9600,none,9600,none,1000,500\r\n";
        const int heldReplies = std::max(1, replies / 10);
        Outcome held = Measure(bench, master, config, heldReplies, 150);
        PrintRow("Replies whole with the GUI thread held up 150 ms in the middle of each (" +
                     std::to_string(heldReplies) + ")",
                 std::to_string(heldReplies - held.cut) + " whole, " + std::to_string(held.cut) + " cut in two",
                 "—", "—", "none cut", YesNo(held.cut == 0));
    }
    RemoveLinkTo(PortLinkPath(number), slave);
    close(master);
    return 0;
}
