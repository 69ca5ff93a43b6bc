#include "ctl/Interruptions.h"

#include "ctl/Platform.h"
#include "ctl/SessionEndWin32.h"

#include <atomic>
#include <csignal>

#include <windows.h>

namespace {

constexpr int HangUp = 1;

HANDLE Ready = nullptr;    // set while a signal waits to be taken
HANDLE Finished = nullptr; // set once the device is back
std::atomic<int> Pending{0};
std::atomic<bool> Deferred{false};

// Runs on a thread of its own that the console starts.
BOOL WINAPI Interrupted(DWORD event)
{
    const bool closing = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    const int signal = event == CTRL_C_EVENT ? SIGINT : event == CTRL_BREAK_EVENT ? SIGTERM : HangUp;
    if (!Deferred) {
        static const char said[] = "tq5520ctl: interrupted\n";
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), said, sizeof said - 1, &written, nullptr);
        RestoreConsole();
        ExitProcess(UINT(128 + signal));
    }
    int none = 0;
    Pending.compare_exchange_strong(none, signal);
    SetEvent(Ready);
    // The process ends when this returns from a close: not before the device
    // is back, as far as Windows waits.
    if (closing)
        WaitForSingleObject(Finished, INFINITE);
    return TRUE;
}

} // namespace

WaitHandle InstallInterruptions()
{
    if (Ready == nullptr) {
        Ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        Finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (Ready == nullptr || Finished == nullptr || !SetConsoleCtrlHandler(Interrupted, TRUE))
            return -1;
    }
    return WaitHandle(Ready);
}

void DeferInterruptions()
{
    Deferred = true;
    WatchSessionEnd(Interrupted);
}

int TakeInterruption()
{
    // Later signals are not kept: the first one decides. The event is reset
    // before the signal is taken: one that comes in between is taken now, or
    // sets the event again for the next wait, never lost.
    ResetEvent(Ready);
    return Pending.exchange(0);
}

void FinishInterruptions()
{
    SetEvent(Finished);
}
