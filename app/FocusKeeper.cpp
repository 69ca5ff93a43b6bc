#include "app/FocusKeeper.h"

// The window's focus widget is the one with the focus, or the one that gets
// it when the window is active again.
void FocusKeeper::SetEnabled(QWidget *control, bool enabled)
{
    QWidget *window = control->window();
    if (enabled) {
        control->setEnabled(true);
        if (control == m_left) {
            if (window->focusWidget() == m_movedTo)
                control->setFocus(Qt::OtherFocusReason);
            m_left = m_movedTo = nullptr;
        }
        return;
    }
    if (!control->isEnabled() || window->focusWidget() != control) {
        control->setEnabled(false);
        return;
    }
    // Handed on again: it still goes back to the first one.
    if (m_left == nullptr || control != m_movedTo)
        m_left = control;
    control->setEnabled(false);
    m_movedTo = window->focusWidget() != control ? window->focusWidget() : nullptr;
}
