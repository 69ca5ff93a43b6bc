/*
 * Keeps the watched handles as shared entries. Each HandleEventsUntil round waits once on the
 * entries not already running, then calls the handler of each signalled one.
 */
#include "host/WatchedEvents.h"

#include <algorithm>

WatchedEvents::WatchedEvents(WaitFunction wait) : m_wait(wait) {}

void WatchedEvents::Watch(WaitHandle handle, std::function<void()> onReady)
{
    // Watching a handle again replaces its earlier handler.
    Unwatch(handle);
    m_watched.push_back(std::make_shared<Watched>(Watched{handle, std::move(onReady)}));
}

void WatchedEvents::Unwatch(WaitHandle handle)
{
    std::erase_if(m_watched, [&](const std::shared_ptr<Watched> &watched) {
        if (watched->handle != handle)
            return false;
        // A round that still holds the entry sees gone and skips it, and its shared pointer keeps
        // the entry alive until that round ends.
        watched->gone = true;
        return true;
    });
}

void WatchedEvents::HandleEventsUntil(Clock::time_point until)
{
    // A handler may watch, unwatch or wait in turn: the round works on its
    // own list.
    std::vector<std::shared_ptr<Watched>> round;
    std::vector<WaitHandle> handles;
    for (const std::shared_ptr<Watched> &watched : m_watched) {
        // A handler that waits in turn leaves its own handle out, so it is never re-entered.
        if (!watched->running) {
            round.push_back(watched);
            handles.push_back(watched->handle);
        }
    }
    const std::vector<bool> signalled = m_wait(handles, until);
    for (size_t i = 0; i < round.size(); ++i) {
        Watched &watched = *round[i];
        if (!signalled[i] || watched.gone || watched.running)
            continue;
        watched.running = true;
        watched.onReady();
        watched.running = false;
    }
}
