#include "protocol/Operations.h"

#include "host/TextHelpers.h"
#include "protocol/Commands.h"
#include "protocol/ToolWindow.h"

namespace {

// Holds the box to 0..10000. The corrective write raises the event again;
// that run finds the value in range and writes nothing.
void ClampToRange(EditControl &box)
{
    const int32_t value = TextToInt(box.Content());
    if (value < 0)
        box.SetContent("0");
    else if (value > NumberFieldMaximum)
        box.SetContent(std::to_string(NumberFieldMaximum));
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
