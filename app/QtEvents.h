#pragma once

#include "host/Events.h"

#include <map>
#include <memory>

class QSocketNotifier;

// The thread's Qt event loop as the way it waits: while it lives, Delay on
// this thread handles Qt's events, and watched handles reach it through
// socket notifiers. Made on the GUI thread once Qt's application exists,
// before anything watches.
class QtEvents : public EventSource
{
public:
    QtEvents();
    ~QtEvents() override;
    QtEvents(const QtEvents &) = delete;
    QtEvents &operator=(const QtEvents &) = delete;

    void Watch(WaitHandle handle, std::function<void()> onReady) override;
    void Unwatch(WaitHandle handle) override;
    void HandleEventsUntil(Clock::time_point until) override;

private:
    struct Watched;
    std::map<WaitHandle, std::shared_ptr<Watched>> m_watched;
    // Ends the event loop's blocked wait on time (a timerfd): -1 without one.
    int m_timer = -1;
    std::unique_ptr<QSocketNotifier> m_timerNotifier;
};
