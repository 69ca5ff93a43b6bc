#pragma once

#include "host/WaitHandle.h"

#include <chrono>
#include <functional>

// How the thread that runs the tool handles its events while it waits: the
// Qt window's event loop, a Win32 window's message pump, or for the command
// line a plain wait on the handles it watches. Delay waits through it.
class EventSource
{
public:
    using Clock = std::chrono::steady_clock;

    virtual ~EventSource() = default;

    // Runs onReady on this thread whenever the handle is signalled while
    // events are handled, until Unwatch. Never inside onReady itself: a
    // handler that waits does not meet its own handle again and again.
    virtual void Watch(WaitHandle handle, std::function<void()> onReady) = 0;
    virtual void Unwatch(WaitHandle handle) = 0;
    // Handles what is pending, then waits until something has been handled
    // or the time has come.
    virtual void HandleEventsUntil(Clock::time_point until) = 0;
};

// The calling thread's event source: the one installed on it, or else a
// plain wait on the handles watched on it.
EventSource &ThreadEvents();

// Makes source the calling thread's (nullptr: the plain wait again).
// Installed before anything watches a handle on the thread.
void InstallEvents(EventSource *source);
