#include "host/HandleWait.h"

#include <windows.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

using Clock = std::chrono::steady_clock;

// The thread's timer: a high-resolution one where Windows has it, since a
// plain time-out rounds up to the 15.6 ms clock tick. It is not closed when
// the thread ends: MinGW runs a thread_local object's destructor after it has
// freed the object's storage, and a handle read from there could be anybody's.
// A thread that waits is one of a few per run (one per port at most).
HANDLE ThreadTimer()
{
    thread_local HANDLE timer = nullptr;
    if (timer == nullptr) {
        timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        if (timer == nullptr)
            timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
    }
    return timer;
}

std::vector<bool> Wait(const std::vector<WaitHandle> &handles, Clock::time_point until, bool pumpMessages)
{
    // Messages already looked at do not wake the wait again, so a quit
    // message left in place makes it no busy loop. Before the timer is set:
    // a handler that waits in turn sets and cancels the same timer.
    if (pumpMessages)
        DispatchPendingMessages();

    std::vector<HANDLE> waited;
    for (const WaitHandle handle : handles)
        waited.push_back(HANDLE(handle));
    const HANDLE timer = ThreadTimer();
    // Relative, in units of 100 ns.
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now()).count();
    LARGE_INTEGER due;
    due.QuadPart = -(left > 0 ? left / 100 : 0);
    if (timer == nullptr || !SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE))
        return std::vector<bool>(handles.size(), false);
    waited.push_back(timer);

    const DWORD count = DWORD(waited.size());
    const DWORD result = pumpMessages ? MsgWaitForMultipleObjectsEx(count, waited.data(), INFINITE, QS_ALLINPUT, 0)
                                      : WaitForMultipleObjects(count, waited.data(), FALSE, INFINITE);
    CancelWaitableTimer(timer);
    if (pumpMessages && result == WAIT_OBJECT_0 + count)
        DispatchPendingMessages();

    // The wait names the first one only; the others are asked without waiting.
    std::vector<bool> signalled(handles.size(), false);
    for (size_t i = 0; i < handles.size(); ++i)
        signalled[i] = WaitForSingleObject(waited[i], 0) == WAIT_OBJECT_0;
    return signalled;
}

} // namespace

bool DispatchPendingMessages()
{
    bool dispatched = false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE) && message.message != WM_QUIT) {
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
        dispatched = true;
    }
    return dispatched;
}

std::vector<bool> WaitForHandles(const std::vector<WaitHandle> &handles, Clock::time_point until)
{
    return Wait(handles, until, false);
}

std::vector<bool> WaitForHandlesPumpingMessages(const std::vector<WaitHandle> &handles, Clock::time_point until)
{
    return Wait(handles, until, true);
}
