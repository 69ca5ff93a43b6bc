#include "win/PendingWrites.h"

#include <utility>

// In the order of the last writes, as they would have been made at once: the
// buttons an operation disables are disabled in turn and the clicked one
// last, so that the focus moves once, to a control that stays enabled.
void PendingWrites::Add(PendingWrite *control)
{
    std::erase(m_waiting, control);
    m_waiting.push_back(control);
    if (!m_posted)
        m_posted = PostMessageW(m_window, m_message, 0, 0) != FALSE;
    // A full queue takes no message: the writes wait for the routine's end.
}

void PendingWrites::Posted()
{
    m_posted = false;
    MakeAll();
}

void PendingWrites::MakeAll()
{
    // A write moves the focus, whose handlers may write in turn.
    while (!m_waiting.empty()) {
        const std::vector<PendingWrite *> waiting = std::exchange(m_waiting, {});
        for (PendingWrite *control : waiting)
            control->MakeWrites();
    }
}
