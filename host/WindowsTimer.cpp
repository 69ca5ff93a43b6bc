/*
 * Wraps one waitable timer behind a table of system calls, so a test can replace them. The
 * constructor tries a high-resolution timer first. Otherwise it makes a plain timer and raises the
 * clock rate to 1 ms, and the destructor lowers the rate again only if it was raised.
 */
#include "host/WindowsTimer.h"

#include <mmsystem.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
// The flag's value, for headers that do not define it.
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

const WindowsTimer::System &WindowsTimer::Windows()
{
    static const System system{
        [](DWORD flags) { return CreateWaitableTimerExW(nullptr, nullptr, flags, TIMER_ALL_ACCESS); },
        [](UINT ms) { return timeBeginPeriod(ms); },
        [](UINT ms) { return timeEndPeriod(ms); },
    };
    return system;
}

// Synchronization timers: a wait that sees one signalled resets it.
WindowsTimer::WindowsTimer(const System &system) : m_system(system)
{
    m_timer = m_system.create(CREATE_WAITABLE_TIMER_HIGH_RESOLUTION);
    m_highResolution = m_timer != nullptr;
    if (m_timer == nullptr) {
        // Windows before 10 1803 refuses the flag.
        m_timer = m_system.create(0);
        // A failed timeBeginPeriod still keeps the plain timer, which then ends on the normal
        // clock tick.
        m_periodRaised = m_timer != nullptr && m_system.beginPeriod(1) == TIMERR_NOERROR;
    }
}

WindowsTimer::~WindowsTimer()
{
    if (m_periodRaised)
        m_system.endPeriod(1);
    if (m_timer != nullptr)
        CloseHandle(m_timer);
}

bool WindowsTimer::Arm(std::chrono::steady_clock::time_point due)
{
    if (m_timer == nullptr)
        return false;
    // Relative, in units of 100 ns; the time past arms it for at once.
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(due - std::chrono::steady_clock::now()).count();
    LARGE_INTEGER relative;
    // A negative value means relative time: 20 ms left is 20,000,000 ns, armed as -200,000.
    relative.QuadPart = -(left > 0 ? left / 100 : 0);
    return SetWaitableTimer(m_timer, &relative, 0, nullptr, nullptr, FALSE);
}

void WindowsTimer::Cancel()
{
    if (m_timer != nullptr)
        CancelWaitableTimer(m_timer);
}
