#include "protocol/Commands.h"

#include "protocol/ToolWindow.h"

namespace {

// The text of the current item; empty when nothing is selected.
Text CurrentItemText(const ComboControl &combo)
{
    return combo.ItemText(combo.Selection());
}

} // namespace

void FillChannelCombos(const ToolWindow &window)
{
    const std::array<ComboControl *, 8> combos = ChannelCombos(window);
    for (size_t i = 0; i < combos.size(); i += 2) {
        for (const Text &item : BaudTable)
            combos[i]->AddItem(item);
        for (const Text &item : ParityTable)
            combos[i + 1]->AddItem(item);
    }
}

Text BuildSetCommand(const ToolWindow &window)
{
    // Values go out as the controls hold them: judging them is the device's business.
    Text command = CommandPrefix;
    for (const ComboControl *combo : ChannelCombos(window))
        command += CurrentItemText(*combo) + ",";
    command += window.TimeoutEdit->Content() + ",";
    command += window.IntervalEdit->Content();
    command += "\r\n";
    return command;
}
