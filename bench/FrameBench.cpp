// Replies through the receive path: from the write of a reply's last byte
// into a pty master until the GUI thread sees it in ReceiveTextEdit with
// ResponseReady at 1, beside the same replies to a bare reader on a pty of its
// own (its floor), one after the other so that both meet the same machine; on
// an idle machine, with both cores busy, and with the GUI thread held up in
// the middle of each reply.

#include "BareReader.h"
#include "Bench.h"
#include "BenchWindow.h"
#include "app/QtEvents.h"
#include "host/ports/PortFolder.h"
#include "sim/PortLink.h"
#include "sim/Pty.h"

#include <QApplication>

#include <fcntl.h>
#include <random>
#include <termios.h>
#include <thread>

#include <unistd.h>

namespace {

const Text ShortReply = "setting ok\r\n";

// What the device side did with one reply.
struct Written
{
    Clock::time_point lastByte;
    double longestGapMs = 0; // between two writes: from 40 ms on the line itself ended the reply
};

// How the device side ran, told once.
Raised g_writerPriority;
std::once_flag g_writerPriorityTold;

// Writes the reply a byte time apart, from a thread above the tool's priority
// where allowed. Before the last byte it waits a further random part of a byte
// time, as the bytes of a real device fall.
void WriteReply(int master, const Text &reply, std::chrono::microseconds extra, Written &written)
{
    const Raised raised = RaiseThisThread();
    std::call_once(g_writerPriorityTold, [&] { g_writerPriority = raised; });
    const auto byteTime = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ByteMs));
    Clock::time_point when = Clock::now();
    Clock::time_point previous;
    for (std::size_t i = 0; i < reply.size(); ++i) {
        const bool last = i + 1 == reply.size();
        if (last)
            when += extra;
        std::this_thread::sleep_until(when);
        if (write(master, &reply[i], 1) != 1)
            return;
        const Clock::time_point now = Clock::now();
        if (i > 0)
            written.longestGapMs = std::max(written.longestGapMs, MsBetween(previous, now));
        previous = now;
        if (last)
            written.lastByte = now;
        when += byteTime;
    }
}

bool CutByDevice(const Written &written)
{
    return written.longestGapMs >= SilenceMs;
}

struct Publications
{
    std::vector<double> delays; // last byte to publication
    int cut = 0;                // replies the wire delivered whole that came out in more than one piece, or not at all
    int deviceCut = 0;          // replies the device side paused 40 ms or more in: left out
    int stalled = 0;            // published whole, but the machine stalled on the way: left out
};

// The reader's outcome of one reply.
void Count(Publications &outcome, const Written &written, bool seen, int ends, Clock::time_point seenAt,
           const StallWatch *stalls)
{
    if (CutByDevice(written))
        ++outcome.deviceCut;
    else if (!seen || ends != 1)
        ++outcome.cut;
    else if (stalls != nullptr && stalls->StalledBetween(written.lastByte, seenAt))
        ++outcome.stalled;
    else
        outcome.delays.push_back(MsBetween(written.lastByte, seenAt));
}

struct Pair
{
    Publications tool;
    Publications bare;
};

// One reply to the tool; holdUpMs > 0: the GUI thread is held up that long
// once the reply's tenth byte has been handled.
void ToTool(BenchWindow &bench, int master, const Text &reply, std::chrono::microseconds extra, int settleMs,
            int holdUpMs, const StallWatch *stalls, Publications *outcome)
{
    int ends = 0;
    int bytes = 0;
    const auto counting = bench.link.SerialPort.LineSilent.Add([&] { ++ends; });
    const auto holding = bench.link.SerialPort.DataReceived.Add([&](int) {
        if (++bytes == 10 && holdUpMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(holdUpMs));
    });
    // As an exchange does before it sends.
    bench.link.Framer.ResponseReady = 0;
    bench.face.View.ReceiveTextEdit->SetContent({});
    Written written;
    std::thread writer(WriteReply, master, reply, extra, std::ref(written));
    const bool seen = HandleEventsUntil(
        [&] { return bench.link.Framer.ResponseReady == 1 && bench.face.View.ReceiveTextEdit->Content() == reply; },
        std::chrono::seconds(2));
    const Clock::time_point seenAt = Clock::now();
    writer.join();
    HandleEventsUntil([] { return false; }, std::chrono::milliseconds(settleMs));
    bench.link.SerialPort.LineSilent.Remove(counting);
    bench.link.SerialPort.DataReceived.Remove(holding);
    if (outcome != nullptr)
        Count(*outcome, written, seen, ends, seenAt, stalls);
}

void ToBare(BareReader &bare, int master, const Text &reply, std::chrono::microseconds extra, int settleMs,
            const StallWatch &stalls, Publications *outcome)
{
    bare.DropEnds(); // nothing left from before
    Written written;
    std::thread writer(WriteReply, master, reply, extra, std::ref(written));
    Clock::time_point seenAt;
    const bool seen = bare.WaitForEnd(seenAt, std::chrono::seconds(2));
    writer.join();
    const int ends = (seen ? 1 : 0) + bare.EndsWithin(std::chrono::milliseconds(settleMs));
    if (outcome != nullptr)
        Count(*outcome, written, seen, ends, seenAt, &stalls);
}

// The tool's replies and the bare reader's, one after the other, in turns.
Pair MeasureBeside(BenchWindow &bench, int master, BareReader &bare, int bareMaster, const Text &reply, int replies)
{
    const StallWatch stalls;
    if (!stalls.Watching())
        Note("The publication figures could not watch for stalls of the machine (no real-time priority): "
             "replies that met one count as measured.");
    std::mt19937 random(5520);
    std::uniform_int_distribution<int> phase(0, 1000);
    std::uniform_int_distribution<int> pause(5, 15);
    Pair pair;
    for (int n = 0; n <= replies; ++n) { // reply 0 warms up
        const std::chrono::microseconds extra(phase(random));
        const int settle = 60 + pause(random);
        // Which goes first alternates, so that neither always follows the other.
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn + n) % 2 == 0)
                ToTool(bench, master, reply, extra, settle, 0, &stalls, n == 0 ? nullptr : &pair.tool);
            else
                ToBare(bare, bareMaster, reply, extra, settle, stalls, n == 0 ? nullptr : &pair.bare);
        }
    }
    return pair;
}

Publications MeasureHeldUp(BenchWindow &bench, int master, const Text &reply, int replies, int holdUpMs)
{
    std::mt19937 random(5520);
    std::uniform_int_distribution<int> phase(0, 1000);
    std::uniform_int_distribution<int> pause(5, 15);
    Publications outcome;
    for (int n = 0; n <= replies; ++n)
        ToTool(bench, master, reply, std::chrono::microseconds(phase(random)), 60 + pause(random), holdUpMs, nullptr,
               n == 0 ? nullptr : &outcome);
    return outcome;
}

std::string CutApart(int deviceCut)
{
    return std::to_string(deviceCut) + " cut by the device side (left out)";
}

std::string LeftOut(const Publications &outcome)
{
    return std::to_string(outcome.cut) + " cut by the reader, " + CutApart(outcome.deviceCut) + ", " +
           std::to_string(outcome.stalled) + " with the machine stalled (left out)";
}

// A pty of the bare reader's own, its slave opened raw as the tool opens its port.
int OpenBarePty(int &slaveFd)
{
    std::string slave;
    std::string error;
    const int master = OpenRawPty(slave, error);
    if (master < 0)
        Fail("pty: " + error);
    slaveFd = open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios settings{};
    if (slaveFd < 0 || tcgetattr(slaveFd, &settings) != 0)
        Fail("the bare reader could not open its pty");
    cfmakeraw(&settings);
    tcsetattr(slaveFd, TCSANOW, &settings);
    return master;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QtEvents events;
    const int replies = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    std::string slave;
    std::string error;
    const int master = OpenRawPty(slave, error);
    if (master < 0)
        Fail("pty: " + error);
    const int number = LinkPort(slave, 0, error);
    if (number == 0)
        Fail("port link: " + error);
    int bareSlave = -1;
    const int bareMaster = OpenBarePty(bareSlave);
    {
        BenchWindow bench;
        if (bench.link.SerialPort.PortNumber() != number || !bench.link.SerialPort.Open())
            Fail("the tool could not open the pty");
        BareReader bare(bareSlave);

        // One row of publication delays beside the bare reader's: met when the
        // tool's median and p99 are within the given margins of the bare
        // reader's and the tool cut no reply the wire delivered whole.
        const auto printPublication = [replies](const std::string &condition, const Pair &pair, double medianWithin,
                                                double p99Within) {
            const double median = Median(pair.tool.delays);
            const double p99 = Percentile(pair.tool.delays, 99);
            const double bareMedian = Median(pair.bare.delays);
            const double bareP99 = Percentile(pair.bare.delays, 99);
            PrintRow("Reply publication after its last byte (" + std::to_string(replies) +
                         " replies, in turns with as many to a bare reader)" + condition,
                     "median " + Fixed(median, 2) + " ms, p99 " + Fixed(p99, 2) + " ms; " + LeftOut(pair.tool),
                     "bare reader, same writer: median " + Fixed(bareMedian, 2) + " ms, p99 " + Fixed(bareP99, 2) +
                         " ms; " + LeftOut(pair.bare),
                     "median " + Fixed(median - bareMedian, 2) + " ms, p99 " + Fixed(p99 - bareP99, 2) + " ms",
                     "median within " + Fixed(medianWithin, 0) + " ms, p99 within " + Fixed(p99Within, 0) +
                         " ms of the bare reader's; none cut by the reader",
                     YesNo(median - bareMedian <= medianWithin && p99 - bareP99 <= p99Within && pair.tool.cut == 0));
        };

        printPublication("", MeasureBeside(bench, master, bare, bareMaster, ShortReply, replies), 1, 2);

        Pair busy;
        {
            const BusyLoops loops;
            busy = MeasureBeside(bench, master, bare, bareMaster, ShortReply, replies);
        }
        // Both meet the two spinning programs, but the tool's GUI thread has
        // more to do at each wake-up than the bare reader's second thread, and
        // so loses its turn more often.
        printPublication(", both cores busy", busy, 1, 4);

        // The same with the trace on: the reader only hands each read to the
        // trace's queue.
        Pair traced;
        {
            const BenchTrace trace(bench);
            traced = MeasureBeside(bench, master, bare, bareMaster, ShortReply, replies);
        }
        printPublication(", the trace on (--trace)", traced, 1, 2);

        // A configuration reply of 62 bytes, 64 ms on the line; the GUI thread
        // is held up 150 ms after its tenth byte.
        const Text config = "+++@@@AAA=9600,none,9600,none,9600,none,9600,none,1000,500\r\n";
        const int heldReplies = std::max(1, replies / 10);
        const Publications held = MeasureHeldUp(bench, master, config, heldReplies, 150);
        PrintRow("Replies whole with the GUI thread held up 150 ms in the middle of each (" +
                     std::to_string(heldReplies) + ")",
                 std::to_string(held.delays.size()) + " whole, " + std::to_string(held.cut) + " cut by the tool, " +
                     CutApart(held.deviceCut),
                 "—", "—", "none cut by the tool", YesNo(held.cut == 0));
    }
    NoteDevicePriority("The writer of the publication figures", g_writerPriority);
    RemoveLinkTo(PortLinkPath(number), slave);
    close(master);
    close(bareSlave);
    close(bareMaster);
    return 0;
}
