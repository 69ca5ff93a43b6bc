#pragma once

#include <windows.h>

// Keeps the keyboard focus of the window where a dialog keeps it. A control
// that is disabled with the focus first hands it to the next tab stop (a
// disabled control can hold no focus, and Windows would leave it nowhere),
// and gets it back when it is enabled again, unless the user has moved it
// meanwhile. When the window is activated again, the control that had the
// focus last has it again.
class FocusKeeper
{
public:
    explicit FocusKeeper(HWND window) : m_window(window) {}

    void SetEnabled(HWND control, bool enabled);
    // A control of the window has got the focus.
    void ControlFocused(HWND control) { m_last = control; }
    // The window itself has got it (as on activation): it goes on to the
    // control that had it last, or else to the first tab stop.
    void WindowFocused();

private:
    // The control the keyboard is on, or comes back to when the window is
    // active again.
    HWND Focused() const;
    void MoveTo(HWND control);

    HWND m_window;
    HWND m_last = nullptr;    // the control that had the focus last
    HWND m_left = nullptr;    // disabled while it had the focus
    HWND m_movedTo = nullptr; // where the focus went from it
};
