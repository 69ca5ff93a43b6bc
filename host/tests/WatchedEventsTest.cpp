// Delay on the plain wait of the command line: the handles watched on the
// thread are handled while it waits, and nothing else is needed.

#include "host/Delay.h"
#include "host/Events.h"
#include "host/Notice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Watches a notice on this thread for the life of the object.
struct WatchedNotice
{
    Notice notice;
    int handled = 0;
    std::function<void()> onReady = [] {};

    WatchedNotice()
    {
        ThreadEvents().Watch(notice.Handle(), [this] {
            notice.Clear();
            ++handled;
            onReady();
        });
    }
    ~WatchedNotice() { ThreadEvents().Unwatch(notice.Handle()); }
};

} // namespace

TEST(WatchedEvents, DelayLastsItsTimeAndNothingForZeroOrLess)
{
    for (int amount : {20, 200}) {
        const Clock::time_point start = Clock::now();
        Delay(amount);
        EXPECT_GE(MillisecondsSince(start), amount) << amount;
        EXPECT_LT(MillisecondsSince(start), amount + 5000) << amount;
    }
    WatchedNotice watched;
    watched.notice.Raise();
    for (int amount : {0, -1, -100000})
        Delay(amount);
    EXPECT_EQ(watched.handled, 0);
}

// A notice raised by another thread is handled inside the wait, at once, and
// the wait still lasts its time.
TEST(WatchedEvents, ANoticeFromAnotherThreadIsHandledDuringTheWait)
{
    WatchedNotice watched;
    Clock::time_point handledAt;
    watched.onReady = [&] { handledAt = Clock::now(); };
    const Clock::time_point start = Clock::now();
    std::thread other([&] {
        std::this_thread::sleep_for(50ms);
        watched.notice.Raise();
    });
    Delay(1000);
    other.join();
    EXPECT_EQ(watched.handled, 1);
    EXPECT_GE(MillisecondsSince(start), 1000);
    EXPECT_LT((std::chrono::duration<double, std::milli>(handledAt - start).count()), 900);
}

// A handler that waits: its own notice, raised again meanwhile, is not
// handled inside it; the outer wait covers the inner one; and once the
// handler has returned the notice is handled again.
TEST(WatchedEvents, AHandlerThatWaitsDoesNotMeetItsOwnNotice)
{
    WatchedNotice watched;
    int depth = 0;
    int deepest = 0;
    watched.onReady = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        if (watched.handled == 1) {
            watched.notice.Raise();
            Delay(300);
        }
        --depth;
    };
    watched.notice.Raise();
    const Clock::time_point start = Clock::now();
    Delay(50);
    EXPECT_GE(MillisecondsSince(start), 300);
    EXPECT_EQ(deepest, 1);
    Delay(50);
    EXPECT_EQ(watched.handled, 2);
}

// A closing window sets the flag from a handler inside the wait: every wait
// on that flag ends, running, nested and later ones; others do not.
TEST(WatchedEvents, CutShortByItsFlag)
{
    bool closing = false;
    WatchedNotice watched;
    watched.onReady = [&] { closing = true; };
    std::thread other([&] {
        std::this_thread::sleep_for(20ms);
        watched.notice.Raise();
    });
    const Clock::time_point start = Clock::now();
    Delay(20000, &closing);
    other.join();
    Delay(20000, &closing);
    EXPECT_LT(MillisecondsSince(start), 10000);

    const Clock::time_point again = Clock::now();
    Delay(50);
    EXPECT_GE(MillisecondsSince(again), 50);
}

// An unwatched handle is not handled any more; nor is one watched on
// another thread.
TEST(WatchedEvents, OnlyTheThreadsOwnWatchedHandlesAreHandled)
{
    int handled = 0;
    {
        WatchedNotice watched;
        watched.onReady = [&] { ++handled; };
        std::thread other([&] { Delay(100); });
        watched.notice.Raise();
        other.join();
        EXPECT_EQ(handled, 0);
        Delay(20);
        EXPECT_EQ(handled, 1);
    }
    Notice loose;
    loose.Raise();
    Delay(20);
    EXPECT_EQ(handled, 1);
}
