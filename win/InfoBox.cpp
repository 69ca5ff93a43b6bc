#include "win/InfoBox.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <utility>

namespace {

// The window the next box of this thread is centred over.
thread_local HWND CentreOver = nullptr;

void Centre(HWND box, HWND over)
{
    RECT boxPlace;
    RECT overPlace;
    GetWindowRect(box, &boxPlace);
    GetWindowRect(over, &overPlace);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(over, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT &area = monitor.rcWork;
    const LONG width = boxPlace.right - boxPlace.left;
    const LONG height = boxPlace.bottom - boxPlace.top;
    // Whole on the monitor, also where the window is partly off it.
    const LONG left = std::clamp((overPlace.left + overPlace.right - width) / 2, area.left,
                                 std::max(area.left, area.right - width));
    const LONG top = std::clamp((overPlace.top + overPlace.bottom - height) / 2, area.top,
                                std::max(area.top, area.bottom - height));
    SetWindowPos(box, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The box centres itself on the screen as it starts (it has no owner to be
// centred over); then it is moved, before it shows.
LRESULT CALLBACK CentreWhenStarted(HWND box, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR over)
{
    if (message == WM_INITDIALOG) {
        const LRESULT result = DefSubclassProc(box, message, w, l);
        Centre(box, HWND(over));
        RemoveWindowSubclass(box, CentreWhenStarted, 1);
        return result;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(box, CentreWhenStarted, 1);
    return DefSubclassProc(box, message, w, l);
}

// Catches the box as it is made.
LRESULT CALLBACK WatchForTheBox(int code, WPARAM w, LPARAM l)
{
    if (code == HCBT_CREATEWND && CentreOver != nullptr) {
        wchar_t kind[16] = {};
        GetClassNameW(HWND(w), kind, 16);
        if (std::wcscmp(kind, L"#32770") == 0)
            SetWindowSubclass(HWND(w), CentreWhenStarted, 1, DWORD_PTR(std::exchange(CentreOver, nullptr)));
    }
    return CallNextHookEx(nullptr, code, w, l);
}

} // namespace

void ShowInfoBox(HWND over, const std::wstring &text)
{
    const HHOOK hook = SetWindowsHookExW(WH_CBT, WatchForTheBox, nullptr, GetCurrentThreadId());
    CentreOver = over;
    MessageBoxW(nullptr, text.c_str(), L"Info: ", MB_OK | MB_TASKMODAL);
    CentreOver = nullptr;
    if (hook != nullptr)
        UnhookWindowsHookEx(hook);

    // The box goes while the window is still disabled, so Windows activates
    // another program; the window takes the activation back (the user has
    // just pressed OK, so Windows lets it), and the focus it had.
    if (!IsWindow(over))
        return;
    SetForegroundWindow(over);
    const HWND focus = GetFocus();
    if (GetActiveWindow() == over && focus != over && !IsChild(over, focus))
        SetFocus(over);
}
