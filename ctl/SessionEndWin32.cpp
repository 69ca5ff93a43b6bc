#include "ctl/SessionEndWin32.h"

#include "ctl/Interruptions.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const wchar_t WindowClass[] = L"TQ5520ctlSessionEnd";
// Sent by DeviceInSettingMode: the devices in setting mode changed in number.
constexpr UINT WM_DEVICES_CHANGED = WM_APP + 1;

std::atomic<int> DevicesInSettingMode{0};
std::atomic<HWND> Window{nullptr};
PHANDLER_ROUTINE Ending = nullptr;
// The window's thread has its window, or has given up making one.
std::mutex SetUp;
std::condition_variable SetUpChanged;
bool IsSetUp = false;

void TellSetUp()
{
    {
        const std::lock_guard<std::mutex> lock(SetUp);
        IsSetUp = true;
    }
    SetUpChanged.notify_all();
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    switch (message) {
    case WM_DEVICES_CHANGED:
        // Only the window's own thread may give or take back its reason.
        if (DevicesInSettingMode > 0)
            ShutdownBlockReasonCreate(window, L"Sending the TQ-5520 back to working mode");
        else
            ShutdownBlockReasonDestroy(window);
        return 0;
    case WM_QUERYENDSESSION:
        // Never refused: the device is sent back while the session ends.
        return TRUE;
    case WM_ENDSESSION:
        // Windows ends the process once this returns.
        if (w != FALSE)
            Ending((l & ENDSESSION_LOGOFF) != 0 ? CTRL_LOGOFF_EVENT : CTRL_SHUTDOWN_EVENT);
        return 0;
    default:
        return DefWindowProcW(window, message, w, l);
    }
}

void Run()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = WindowClass;
    RegisterClassW(&windowClass);
    // Top-level, never shown: a message-only window is not asked.
    const HWND window = CreateWindowExW(0, WindowClass, L"tq5520ctl", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                        windowClass.hInstance, nullptr);
    if (window == nullptr) {
        TellSetUp();
        return;
    }
    Window = window;
    PostMessageW(window, WM_DEVICES_CHANGED, 0, 0);
    TellSetUp();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
}

} // namespace

void WatchSessionEnd(PHANDLER_ROUTINE ending)
{
    if (Ending != nullptr)
        return;
    Ending = ending;
    // It lives as long as the process, which ends it. Its window is there
    // before a device may enter setting mode, and a program that ends at
    // once never ends while the thread is still making it.
    std::thread(Run).detach();
    std::unique_lock<std::mutex> lock(SetUp);
    SetUpChanged.wait_for(lock, std::chrono::seconds(5), [] { return IsSetUp; });
}

void DeviceInSettingMode(bool entered)
{
    DevicesInSettingMode += entered ? 1 : -1;
    if (const HWND window = Window)
        PostMessageW(window, WM_DEVICES_CHANGED, 0, 0);
}
