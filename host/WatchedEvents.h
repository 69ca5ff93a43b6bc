#pragma once

#include "host/Events.h"
#include "host/HandleWait.h"

#include <memory>
#include <vector>

// Events that are handles and nothing else: a wait on the watched handles,
// with the given way of waiting (WaitForHandles, or a wait that also pumps
// a Win32 window's messages).
class WatchedEvents : public EventSource
{
public:
    using WaitFunction = std::vector<bool> (*)(const std::vector<WaitHandle> &, Clock::time_point);

    explicit WatchedEvents(WaitFunction wait = WaitForHandles);

    void Watch(WaitHandle handle, std::function<void()> onReady) override;
    void Unwatch(WaitHandle handle) override;
    void HandleEventsUntil(Clock::time_point until) override;

private:
    struct Watched
    {
        WaitHandle handle;
        std::function<void()> onReady;
        bool running = false;
        bool gone = false;
    };

    WaitFunction m_wait;
    std::vector<std::shared_ptr<Watched>> m_watched;
};

// A plain wait of its own for a thread that ends before the program does,
// installed for as long as the object lives: it is on the thread's stack,
// not in the thread's storage, since MinGW runs the destructors of a
// thread's thread_local objects after it has freed their storage.
class OwnEvents
{
public:
    OwnEvents() { InstallEvents(&m_events); }
    ~OwnEvents() { InstallEvents(nullptr); }
    OwnEvents(const OwnEvents &) = delete;
    OwnEvents &operator=(const OwnEvents &) = delete;

private:
    WatchedEvents m_events;
};
