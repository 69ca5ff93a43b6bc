#include "win/PendingWrites.h"

#include <algorithm>
#include <utility>

void PendingWrites::Add(PendingWrite *control)
{
    if (std::find(m_waiting.begin(), m_waiting.end(), control) == m_waiting.end())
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
