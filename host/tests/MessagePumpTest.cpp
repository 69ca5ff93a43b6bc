// The wait of a Win32 window: window messages are handled while Delay waits,
// a quit message is left for the main loop, and watched handles still count.

#include "host/Delay.h"
#include "host/HandleWait.h"
#include "host/Notice.h"
#include "host/WatchedEvents.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <windows.h>

namespace {

using Clock = std::chrono::steady_clock;

int Handled = 0;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_APP) {
        ++Handled;
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double ThreadCpuMilliseconds()
{
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    const auto value = [](FILETIME t) { return (double(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e4; };
    return value(kernel) + value(user);
}

// A message-only window of a class of its own, whose messages go to procedure.
HWND MessageWindow(const wchar_t *className, WNDPROC procedure)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
}

} // namespace

TEST(MessagePump, MessagesAreHandledDuringTheWaitAndAQuitIsLeftInPlace)
{
    WatchedEvents pump(WaitForHandlesPumpingMessages);
    InstallEvents(&pump);
    const HWND window = MessageWindow(L"tq5520-message-pump-test", Procedure);
    ASSERT_NE(window, nullptr);

    // A message posted from another thread is handled inside the wait.
    std::thread other([window] {
        Sleep(50);
        PostMessageW(window, WM_APP, 0, 0);
    });
    Clock::time_point start = Clock::now();
    Delay(300);
    other.join();
    EXPECT_EQ(Handled, 1);
    EXPECT_GE(MillisecondsSince(start), 300);

    // A quit message neither ends the wait nor makes it spin, and stays.
    PostQuitMessage(0);
    const double cpu = ThreadCpuMilliseconds();
    start = Clock::now();
    Delay(300);
    EXPECT_GE(MillisecondsSince(start), 300);
    EXPECT_LT(ThreadCpuMilliseconds() - cpu, 150);
    MSG message;
    EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));

    // A watched handle is handled as by the plain wait.
    Notice notice;
    int seen = 0;
    pump.Watch(notice.Handle(), [&] {
        notice.Clear();
        ++seen;
    });
    notice.Raise();
    Delay(50);
    EXPECT_EQ(seen, 1);
    pump.Unwatch(notice.Handle());

    InstallEvents(nullptr);
    DestroyWindow(window);
}

// A message already in the queue is handled by the wait, which then returns
// at once: the loop that called it looks again (has the window closed?)
// rather than wait for the next message or the time.
TEST(MessagePump, AWaitThatHandledAMessageReturnsAtOnce)
{
    const HWND window = MessageWindow(L"tq5520-message-first-test", Procedure);
    ASSERT_NE(window, nullptr);
    Notice notice;
    notice.Raise();
    for (const std::vector<WaitHandle> handles : {std::vector<WaitHandle>{}, {notice.Handle()}}) {
        const int handled = Handled;
        PostMessageW(window, WM_APP, 0, 0);
        const Clock::time_point start = Clock::now();
        const std::vector<bool> signalled = WaitForHandlesPumpingMessages(handles, start + std::chrono::seconds(20));
        EXPECT_LT(MillisecondsSince(start), 10000);
        EXPECT_EQ(Handled, handled + 1);
        // A handle signalled all along is still told.
        EXPECT_EQ(signalled, std::vector<bool>(handles.size(), true));
    }
    DestroyWindow(window);
}

namespace {

LRESULT CALLBACK WaitingProcedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_APP) {
        Delay(20); // a handler that waits in turn, as an operation does
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

} // namespace

// The thread has one timer for its waits: a handler that waits inside a wait
// must not leave the outer wait without its time. It ends on time, not on
// the next message (here one three seconds later).
TEST(MessagePump, AWaitEndsOnTimeAlsoWhenAHandlerInsideItWaits)
{
    WatchedEvents pump(WaitForHandlesPumpingMessages);
    InstallEvents(&pump);
    const HWND window = MessageWindow(L"tq5520-waiting-handler-test", WaitingProcedure);
    ASSERT_NE(window, nullptr);

    PostMessageW(window, WM_APP, 0, 0);
    std::thread late([window] {
        Sleep(3000);
        PostMessageW(window, WM_NULL, 0, 0);
    });
    const Clock::time_point start = Clock::now();
    WaitForHandlesPumpingMessages({}, start + std::chrono::milliseconds(100));
    const double waited = MillisecondsSince(start);
    late.join();
    EXPECT_LT(waited, 2000);

    InstallEvents(nullptr);
    DestroyWindow(window);
}
