/*
 * Moves a ConfigRecord between the window's controls and the protocol. ShowConfiguration writes
 * the channel selections and the two number boxes, and ShownConfiguration reads them back.
 * ParseConfigReply shows a parsed device reply, and BuildSetCommand builds the set command from
 * what is shown.
 */
#include "face/ConfigView.h"

#include "face/ToolWindow.h"
#include "protocol/Commands.h"
#include "protocol/ConfigRecord.h"

void ShowConfiguration(const ToolWindow &window, const ConfigRecord &record)
{
    const std::array<ComboControl *, ChannelFieldCount> combos = ChannelCombos(window);
    for (std::size_t i = 0; i < combos.size(); ++i)
        combos[i]->SetSelection(record.Channels[i]);
    // Each write runs the box's clamp before it returns.
    window.TimeoutEdit->SetContent(record.Timeout);
    window.IntervalEdit->SetContent(record.Interval);
}

ConfigRecord ShownConfiguration(const ToolWindow &window)
{
    ConfigRecord record;
    const std::array<ComboControl *, ChannelFieldCount> combos = ChannelCombos(window);
    for (std::size_t i = 0; i < combos.size(); ++i)
        record.Channels[i] = combos[i]->Selection();
    // Timeout and interval are taken as the boxes' text, with no conversion to numbers.
    record.Timeout = window.TimeoutEdit->Content();
    record.Interval = window.IntervalEdit->Content();
    return record;
}

bool ParseConfigReply(const ToolWindow &window, const Text &reply)
{
    // On a reply that does not parse, nothing shown changes and false is returned.
    const std::optional<ConfigRecord> record = ParseConfigRecord(reply);
    if (record)
        ShowConfiguration(window, *record);
    return record.has_value();
}

Text BuildSetCommand(const ToolWindow &window)
{
    // Calls the overload taking a ConfigRecord, not itself.
    return BuildSetCommand(ShownConfiguration(window));
}

void FillChannelCombos(const ToolWindow &window)
{
    const std::array<ComboControl *, ChannelFieldCount> combos = ChannelCombos(window);
    for (std::size_t i = 0; i < combos.size(); ++i) {
        // Items are added in table order, so a combo's selection index is the table index kept in
        // ConfigRecord::Channels.
        if (IsBaudField(i)) {
            for (const Text &item : BaudTable)
                combos[i]->AddItem(item);
        } else {
            for (const Text &item : ParityTable)
                combos[i]->AddItem(item);
        }
    }
}
