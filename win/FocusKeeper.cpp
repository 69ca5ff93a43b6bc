#include "win/FocusKeeper.h"

HWND FocusKeeper::Focused() const
{
    const HWND focus = GetFocus();
    if (focus != nullptr && IsChild(m_window, focus))
        return focus;
    return m_last;
}

// While the window is not active (a box is up, or another program), the
// control is only noted: it gets the focus when the window is active again.
void FocusKeeper::MoveTo(HWND control)
{
    const HWND focus = GetFocus();
    if (focus == m_window || (focus != nullptr && IsChild(m_window, focus)))
        SetFocus(control);
    m_last = control;
}

void FocusKeeper::SetEnabled(HWND control, bool enabled)
{
    if (enabled) {
        EnableWindow(control, TRUE);
        if (control == m_left) {
            if (Focused() == m_movedTo)
                MoveTo(control);
            m_left = m_movedTo = nullptr;
        }
        return;
    }
    if (IsWindowEnabled(control) && Focused() == control) {
        // Handed on again: it still goes back to the first one.
        if (m_left == nullptr || control != m_movedTo)
            m_left = control;
        const HWND next = GetNextDlgTabItem(m_window, control, FALSE);
        m_movedTo = next != control ? next : nullptr;
        if (m_movedTo != nullptr)
            MoveTo(m_movedTo);
    }
    EnableWindow(control, FALSE);
}

void FocusKeeper::WindowFocused()
{
    HWND control = m_last;
    if (control == nullptr || !IsWindowEnabled(control) || !IsWindowVisible(control))
        control = GetNextDlgTabItem(m_window, nullptr, FALSE);
    if (control != nullptr && control != m_window)
        SetFocus(control);
}
