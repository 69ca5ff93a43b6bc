#pragma once

#include <chrono>

#include <windows.h>

// The timer every timed wait of the tool on Windows waits on. A wait's own
// time-out, Sleep and a plain waitable timer end on the system's clock tick,
// 15.6 ms unless some program raised its rate: a 20-ms step would take 31 ms.
// Windows 10 1803 and later have high-resolution timers, which end on time;
// before that the timer is a plain one, and the clock ticks every
// millisecond for as long as one of those exists.
class WindowsTimer
{
public:
    // What the timer needs of the system; a test gives its own.
    struct System
    {
        HANDLE (*create)(DWORD flags); // CreateWaitableTimerExW with these flags
        UINT (*beginPeriod)(UINT ms);  // timeBeginPeriod
        UINT (*endPeriod)(UINT ms);    // timeEndPeriod
    };
    static const System &Windows();

    explicit WindowsTimer(const System &system = Windows());
    ~WindowsTimer();
    WindowsTimer(const WindowsTimer &) = delete;
    WindowsTimer &operator=(const WindowsTimer &) = delete;

    // Signalled once the time armed for has come; a wait on it resets it.
    // Null when no timer could be made.
    HANDLE Handle() const { return m_timer; }
    bool HighResolution() const { return m_highResolution; }
    // False when there is no timer.
    bool Arm(std::chrono::steady_clock::time_point due);
    void Cancel();

private:
    const System &m_system;
    HANDLE m_timer = nullptr;
    bool m_highResolution = false;
    bool m_periodRaised = false;
};
