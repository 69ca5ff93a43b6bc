/*
 * Converts the device's comma-separated configuration reply into a ConfigRecord, with table
 * indexes for channels and raw text for timeout and interval. BuildSetCommand turns that record
 * back into the write command, and ClampedNumber holds number text to 0..10000.
 */
#include "protocol/ConfigRecord.h"

#include "protocol/Commands.h"
#include "protocol/Parsing.h"
#include "host/TextHelpers.h"

#include <vector>

namespace {

template <std::size_t N>
Text Entry(const std::array<Text, N> &table, int index)
{
    return index >= 0 && std::size_t(index) < N ? table[std::size_t(index)] : Text();
}

} // namespace

Text ChannelText(std::size_t field, int index)
{
    return IsBaudField(field) ? Entry(BaudTable, index) : Entry(ParityTable, index);
}

std::optional<ConfigRecord> ParseConfigRecord(const Text &reply)
{
    std::vector<Text> fields;
    SplitFields(reply, ",", fields);
    // Fields past the tenth are ignored; fewer than ten give no record.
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

Text ClampedNumber(const Text &text)
{
    // The leading number decides: "-5" gives "0", "20000" gives "10000", and "500" comes back
    // unchanged.
    const int32_t value = TextToInt(text);
    if (value < 0)
        return "0";
    if (value > NumberFieldMaximum)
        return std::to_string(NumberFieldMaximum);
    return text;
}
