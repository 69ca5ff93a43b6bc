#include "host/Events.h"

#include "host/WatchedEvents.h"

namespace {

thread_local EventSource *Installed = nullptr;

} // namespace

EventSource &ThreadEvents()
{
    thread_local WatchedEvents plain;
    return Installed != nullptr ? *Installed : plain;
}

void InstallEvents(EventSource *source)
{
    Installed = source;
}
