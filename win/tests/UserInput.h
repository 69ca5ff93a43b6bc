#pragma once

#include <initializer_list>

#include <windows.h>

// The user's keyboard and mouse through SendInput: the input goes where
// Windows sends a person's, to the foreground window and its focus. Called
// from a thread of the test's own while the window's thread handles its
// messages, as a person acts while the window works.

// A key pressed and let go, with the modifiers (VK_CONTROL, VK_SHIFT,
// VK_MENU) held down around it.
void PressKey(WORD key, std::initializer_list<WORD> held = {});
// A left click in the middle of the window.
void ClickOn(HWND target);

// What has the keyboard focus on the window's thread, and its active window:
// as the user sees it, from any thread.
HWND FocusOf(HWND window);
HWND ActiveOf(HWND window);

// Waits, without handling any message, until the condition holds or the
// time (generous) has passed; true when it holds. For the user's thread.
template <typename Condition>
bool SeeWithin(Condition condition, DWORD milliseconds = 20000)
{
    const ULONGLONG end = GetTickCount64() + milliseconds;
    while (!condition()) {
        if (GetTickCount64() > end)
            return false;
        Sleep(5);
    }
    return true;
}
