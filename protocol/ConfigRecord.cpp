#include "protocol/ConfigRecord.h"

#include "protocol/Commands.h"
#include "protocol/Parsing.h"
#include "protocol/ToolWindow.h"

#include <vector>

std::optional<ConfigRecord> ParseConfigRecord(const Text &reply)
{
    std::vector<Text> fields;
    SplitFields(reply, ",", fields);
    if (fields.size() < ConfigFieldCount)
        return std::nullopt;

    ConfigRecord record;
    for (std::size_t i = 0; i < ChannelFieldCount; ++i)
        record.Channels[i] = IsBaudField(i) ? LookUpByContainment(BaudTable, fields[i]) : LookUpByContainment(ParityTable, fields[i]);
    record.Timeout = fields[TimeoutField];
    record.Interval = fields[IntervalField];
    return record;
}

Text BuildSetCommand(const ConfigRecord &record)
{
    Text command = CommandPrefix;
    for (std::size_t i = 0; i < ChannelFieldCount; ++i)
        command += ChannelText(i, record.Channels[i]) + ",";
    command += record.Timeout + ",";
    command += record.Interval;
    command += "\r\n";
    return command;
}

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
    record.Timeout = window.TimeoutEdit->Content();
    record.Interval = window.IntervalEdit->Content();
    return record;
}

bool ParseConfigReply(const ToolWindow &window, const Text &reply)
{
    const std::optional<ConfigRecord> record = ParseConfigRecord(reply);
    if (record)
        ShowConfiguration(window, *record);
    return record.has_value();
}

Text BuildSetCommand(const ToolWindow &window)
{
    return BuildSetCommand(ShownConfiguration(window));
}

void FillChannelCombos(const ToolWindow &window)
{
    const std::array<ComboControl *, ChannelFieldCount> combos = ChannelCombos(window);
    for (std::size_t i = 0; i < combos.size(); ++i) {
        if (IsBaudField(i)) {
            for (const Text &item : BaudTable)
                combos[i]->AddItem(item);
        } else {
            for (const Text &item : ParityTable)
                combos[i]->AddItem(item);
        }
    }
}
