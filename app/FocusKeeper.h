#pragma once

#include <QPointer>
#include <QWidget>

// Keeps the keyboard focus of the window where a dialog keeps it. A control
// that is disabled with the focus hands it to the next one (Qt does that
// itself), and gets it back when it is enabled again, unless the user has
// moved it meanwhile.
class FocusKeeper
{
public:
    void SetEnabled(QWidget *control, bool enabled);

private:
    QPointer<QWidget> m_left;    // disabled while it had the focus
    QPointer<QWidget> m_movedTo; // where the focus went from it
};
