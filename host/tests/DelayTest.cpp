#include "host/Delay.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double ThreadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

TEST(Delay, LastsAtLeastItsTime)
{
    for (int amount : {20, 200}) {
        const Clock::time_point start = Clock::now();
        Delay(amount);
        const double took = MillisecondsSince(start);
        EXPECT_GE(took, amount) << amount;
        EXPECT_LT(took, amount + 5000) << amount;
    }
}

// How many times this thread has gone to sleep (voluntary context switches).
long Sleeps()
{
    std::ifstream status("/proc/thread-self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    }
    return -1;
}

// A wait sleeps once, until its time: it wakes up no more often than events
// come (none here). Waking again and again near the end, each wake-up late on
// a busy machine, would make the wait late.
TEST(Delay, SleepsInOnePiece)
{
    const long before = Sleeps();
    ASSERT_GE(before, 0);
    for (int i = 0; i < 20; ++i)
        Delay(20);
    EXPECT_LE(Sleeps() - before, 20 * 2);
}

TEST(Delay, ZeroOrLessReturnsWithoutHandlingEvents)
{
    bool handled = false;
    QTimer::singleShot(0, [&] { handled = true; });
    for (int amount : {0, -1, -100000})
        Delay(amount);
    EXPECT_FALSE(handled);
    QCoreApplication::processEvents();
    EXPECT_TRUE(handled);
}

TEST(Delay, HandlesEventsThatArriveDuringTheWait)
{
    bool timerFired = false;
    bool postedFromThread = false;
    QTimer::singleShot(10, [&] { timerFired = true; });
    std::thread other([&] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { postedFromThread = true; }, Qt::QueuedConnection);
    });
    other.join();
    Delay(1000);
    EXPECT_TRUE(timerFired);
    EXPECT_TRUE(postedFromThread);
}

// A handler that waits inside a wait: the outer wait lasts at least as long
// as the inner one.
TEST(Delay, NestsAndTheOuterWaitCoversTheInnerHandler)
{
    bool innerDone = false;
    QTimer::singleShot(0, [&] {
        Delay(300);
        innerDone = true;
    });
    const Clock::time_point start = Clock::now();
    Delay(50);
    EXPECT_TRUE(innerDone);
    EXPECT_GE(MillisecondsSince(start), 300);
}

// A plain nested event loop would end at once when the application is asked
// to quit; the wait must last its time without spinning, and the quit must
// still end the application's loop afterwards.
TEST(Delay, QuitDuringTheWaitNeitherEndsItNorSpins)
{
    for (bool useExit : {true, false}) {
        double took = 0;
        double cpu = 0;
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(30, [useExit] {
                if (useExit)
                    QCoreApplication::exit(0);
                else
                    QCoreApplication::quit();
            });
            const Clock::time_point start = Clock::now();
            const double cpuStart = ThreadCpuMilliseconds();
            Delay(1000);
            took = MillisecondsSince(start);
            cpu = ThreadCpuMilliseconds() - cpuStart;
        });
        const Clock::time_point loopStart = Clock::now();
        QCoreApplication::exec();
        EXPECT_GE(took, 1000) << useExit;
        EXPECT_LT(cpu, 500) << useExit;
        EXPECT_LT(MillisecondsSince(loopStart), 30000) << useExit;
    }
}

// A closing window sets the flag from a handler inside the wait: every wait
// on that flag ends, running, nested and later ones.
TEST(Delay, CutShortByItsFlag)
{
    bool closing = false;
    bool innerEnded = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(10, [&] { closing = true; });
        Delay(20000, &closing);
        innerEnded = true;
    });
    const Clock::time_point start = Clock::now();
    Delay(20000, &closing);
    EXPECT_TRUE(innerEnded);
    Delay(20000, &closing);
    EXPECT_LT(MillisecondsSince(start), 10000);

    // Other waits are not cut short.
    const Clock::time_point again = Clock::now();
    Delay(50);
    EXPECT_GE(MillisecondsSince(again), 50);
}

// A thread without an event dispatcher has nothing to handle: the wait still
// ends on time.
TEST(Delay, EndsOnAThreadWithoutEventDispatcher)
{
    double took = 0;
    std::thread other([&] {
        const Clock::time_point start = Clock::now();
        Delay(50);
        took = MillisecondsSince(start);
    });
    other.join();
    EXPECT_GE(took, 50);
    EXPECT_LT(took, 10000);
}

} // namespace
