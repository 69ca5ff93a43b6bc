/*
 * Tests WindowsTimer through an injected System of three functions. FakeSystem's static fields
 * choose whether creation with the high-resolution flag succeeds, or whether any timer is made at
 * all. They also record each flags value asked for and the balance of 1-ms clock periods begun and
 * ended. Each case resets them, and the balance must be zero once the timer is destroyed.
 */
#include "host/WindowsTimer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A system whose CreateWaitableTimerExW takes the high-resolution flag or
// not, or makes no timer at all; it records what was asked of it.
struct FakeSystem
{
    static inline bool takesHighResolution = true;
    static inline bool makesTimers = true;
    static inline std::vector<DWORD> created;
    static inline int periodsRaised = 0; // 1-ms periods begun and not ended

    static HANDLE Create(DWORD flags)
    {
        created.push_back(flags);
        // Every call is recorded before the outcome is chosen, so the cases can check the sequence
        // of flags tried.
        if (!makesTimers || (!takesHighResolution && (flags & 2) != 0))
            return nullptr;
        // Whatever flags were asked for, a plain waitable timer is made, so Arm has a real handle
        // to set.
        return CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
    static UINT Begin(UINT ms) { periodsRaised += ms == 1; return 0; }
    static UINT End(UINT ms) { periodsRaised -= ms == 1; return 0; }
    static inline const WindowsTimer::System system{Create, Begin, End};
};

TEST(WindowsTimer, IsHighResolutionWhereWindowsHasItAndRaisesTheClockRateWhereNot)
{
    struct Case
    {
        std::string what;
        bool takesHighResolution, makesTimers;
        bool timer, highResolution;
        std::vector<DWORD> created;
        int raisedWhileItLives;
    };
    // When the flag is refused, creation retries with 0 and the timer raises the clock rate while
    // it lives. When no timer can be made, the retry still happens, but no rate is raised and Arm
    // fails.
    const Case cases[] = {
        {"Windows 10 1803 and later", true, true, true, true, {2}, 0},
        {"Windows before 1803 refuses the flag", false, true, true, false, {2, 0}, 1},
        {"no timer to be had", true, false, false, false, {2, 0}, 0},
    };
    for (const Case &c : cases) {
        FakeSystem::takesHighResolution = c.takesHighResolution;
        FakeSystem::makesTimers = c.makesTimers;
        FakeSystem::created.clear();
        FakeSystem::periodsRaised = 0;
        {
            WindowsTimer timer(FakeSystem::system);
            EXPECT_EQ(timer.Handle() != nullptr, c.timer) << c.what;
            EXPECT_EQ(timer.HighResolution(), c.highResolution) << c.what;
            EXPECT_EQ(FakeSystem::created, c.created) << c.what;
            EXPECT_EQ(FakeSystem::periodsRaised, c.raisedWhileItLives) << c.what;
            EXPECT_EQ(timer.Arm(Clock::now()), c.timer) << c.what;
        }
        EXPECT_EQ(FakeSystem::periodsRaised, 0) << c.what << ": the rate is given back";
    }
}

// Wine has the high-resolution timer, as Windows 10 1803 and later do.
TEST(WindowsTimer, OfTheSystemIsHighResolutionAndFires)
{
    WindowsTimer timer;
    ASSERT_NE(timer.Handle(), nullptr);
    EXPECT_TRUE(timer.HighResolution());
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(20);
    ASSERT_TRUE(timer.Arm(due));
    EXPECT_EQ(WaitForSingleObject(timer.Handle(), 10000), WAIT_OBJECT_0);
    // It was armed for the time, not ended early.
    EXPECT_GE(Clock::now() + std::chrono::milliseconds(1), due);

    // Cancelled, it does not fire.
    ASSERT_TRUE(timer.Arm(Clock::now() + std::chrono::milliseconds(20)));
    // Cancel stops the armed timer, so the 200 ms wait times out instead of seeing the 20 ms due
    // time pass.
    timer.Cancel();
    EXPECT_EQ(WaitForSingleObject(timer.Handle(), 200), DWORD(WAIT_TIMEOUT));
}

} // namespace
