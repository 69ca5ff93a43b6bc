#include "host/HandleWait.h"

#include "host/WindowsTimer.h"

#include <windows.h>

namespace {

using Clock = std::chrono::steady_clock;

// The thread's timer (host/WindowsTimer.h). It is never destroyed: MinGW
// runs a thread_local object's destructor after it has freed the object's
// storage, and a handle read from there could be anybody's. A thread that
// waits is one of a few per run (one per port at most).
WindowsTimer &ThreadTimer()
{
    thread_local WindowsTimer *timer = new WindowsTimer();
    return *timer;
}

std::vector<bool> Wait(const std::vector<WaitHandle> &handles, Clock::time_point until, bool pumpMessages)
{
    // Messages already looked at do not wake the wait again, so a quit
    // message left in place makes it no busy loop. Before the timer is set:
    // a handler that waits in turn sets and cancels the same timer. Once any
    // has been dispatched the handles are only looked at: a message that came
    // just before (a close) would wake no wait, which might be an hour's.
    const bool dispatched = pumpMessages && DispatchPendingMessages();

    std::vector<HANDLE> waited;
    for (const WaitHandle handle : handles)
        waited.push_back(HANDLE(handle));
    DWORD result = WAIT_TIMEOUT;
    if (dispatched) {
        if (!waited.empty())
            result = WaitForMultipleObjects(DWORD(waited.size()), waited.data(), FALSE, 0);
    } else {
        WindowsTimer &timer = ThreadTimer();
        if (!timer.Arm(until))
            return std::vector<bool>(handles.size(), false);
        waited.push_back(timer.Handle());
        const DWORD count = DWORD(waited.size());
        result = pumpMessages ? MsgWaitForMultipleObjectsEx(count, waited.data(), INFINITE, QS_ALLINPUT, 0)
                              : WaitForMultipleObjects(count, waited.data(), FALSE, INFINITE);
        // A timer that fired has reset itself, and fires no more. (Each call
        // spared is a trip to the system, a Wine server's round trip.)
        if (result != WAIT_OBJECT_0 + count - 1)
            timer.Cancel();
        if (pumpMessages && result == WAIT_OBJECT_0 + count)
            DispatchPendingMessages();
    }

    // The wait names the first signalled handle: those before it were not;
    // those after it are asked without waiting. One signalled later is seen
    // by the next wait.
    std::vector<bool> signalled(handles.size(), false);
    const size_t first = result - WAIT_OBJECT_0;
    if (first < handles.size()) {
        signalled[first] = true;
        for (size_t i = first + 1; i < handles.size(); ++i)
            signalled[i] = WaitForSingleObject(waited[i], 0) == WAIT_OBJECT_0;
    }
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
