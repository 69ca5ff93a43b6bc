#include "host/Events.h"

#include "host/WatchedEvents.h"

namespace {

thread_local EventSource *Installed = nullptr;

} // namespace

EventSource &ThreadEvents()
{
    if (Installed != nullptr)
        return *Installed;
    // Made only on a thread that installs none, which lives as long as the
    // program (see OwnEvents).
    thread_local WatchedEvents plain;
    return plain;
}

void InstallEvents(EventSource *source)
{
    Installed = source;
}
