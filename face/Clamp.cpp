#include "face/Clamp.h"

#include "face/ToolWindow.h"
#include "protocol/ConfigRecord.h"

namespace {

// Holds the box to 0..10000. The corrective write raises the event again;
// that run finds the value in range and writes nothing.
void ClampToRange(EditControl &box)
{
    const Text content = box.Content();
    const Text clamped = ClampedNumber(content);
    if (clamped != content)
        box.SetContent(clamped);
}

} // namespace

void OnIntervalChanged(const ToolWindow &window)
{
    ClampToRange(*window.IntervalEdit);
}

void OnTimeoutChanged(const ToolWindow &window)
{
    ClampToRange(*window.TimeoutEdit);
}
