#include "host/Delay.h"

#include "host/Events.h"

#include <chrono>

// The clock decides when the wait ends; the thread's events are handled
// meanwhile, however they come.
void Delay(int milliseconds, const bool *cutShort)
{
    using Clock = std::chrono::steady_clock;
    if (milliseconds <= 0 || (cutShort != nullptr && *cutShort))
        return;
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(milliseconds);
    EventSource &events = ThreadEvents();
    while ((cutShort == nullptr || !*cutShort) && Clock::now() < due)
        events.HandleEventsUntil(due);
}
