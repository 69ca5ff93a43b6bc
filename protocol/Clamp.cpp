#include "protocol/Operations.h"

#include "host/TextHelpers.h"
#include "protocol/Commands.h"
#include "protocol/ToolWindow.h"

Text ClampedNumber(const Text &text)
{
    const int32_t value = TextToInt(text);
    if (value < 0)
        return "0";
    if (value > NumberFieldMaximum)
        return std::to_string(NumberFieldMaximum);
    return text;
}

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
