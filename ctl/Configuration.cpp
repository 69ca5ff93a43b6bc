/*
 * Maps a ConfigRecord's fields to numbers by their FieldNames index and back, applies partial
 * changes, compares records and builds the messages for values outside their tables. Channel
 * fields are table indices held in Channels. The timeout and interval are decimal texts that
 * FieldValue and SetFieldValue convert.
 */
#include "ctl/Configuration.h"

#include "host/TextHelpers.h"
#include "protocol/ConfigRecord.h"

namespace {

template <size_t N>
int IndexIn(const std::array<Text, N> &table, const std::string &text)
{
    for (size_t i = 0; i < N; ++i) {
        // The match is exact; the first equal entry wins, and -1 comes back when none matches.
        if (table[i] == text)
            return int(i);
    }
    return -1;
}

template <size_t N>
std::string Joined(const std::array<Text, N> &table)
{
    std::string joined;
    for (const Text &entry : table)
        joined += (joined.empty() ? "" : ", ") + entry;
    return joined;
}

} // namespace

bool ConfigurationChange::Empty() const
{
    for (size_t k = 0; k < 4; ++k) {
        if (Baud[k] || Parity[k])
            return false;
    }
    return !Timeout && !Interval;
}

ConfigRecord ConfigurationChange::AppliedTo(ConfigRecord record) const
{
    // The list runs in FieldNames order, channel by channel with baud before parity, so index i is
    // the field SetFieldValue expects. The record is a copy, so the caller's stays as it was.
    const std::optional<int> changes[ConfigFieldCount] = {Baud[0], Parity[0], Baud[1], Parity[1], Baud[2],
                                                          Parity[2], Baud[3], Parity[3], Timeout, Interval};
    for (size_t i = 0; i < ConfigFieldCount; ++i) {
        if (changes[i])
            SetFieldValue(record, i, *changes[i]);
    }
    return record;
}

int FieldValue(const ConfigRecord &record, size_t field)
{
    if (field == TimeoutField)
        return TextToInt(record.Timeout);
    if (field == IntervalField)
        return TextToInt(record.Interval);
    return record.Channels[field];
}

void SetFieldValue(ConfigRecord &record, size_t field, int value)
{
    if (field == TimeoutField)
        record.Timeout = std::to_string(value);
    else if (field == IntervalField)
        record.Interval = std::to_string(value);
    else
        record.Channels[field] = value;
}

std::vector<std::string> DifferingFields(const ConfigRecord &a, const ConfigRecord &b)
{
    std::vector<std::string> fields;
    for (size_t i = 0; i < FieldNames.size(); ++i) {
        // Fields are compared as numbers through FieldValue, so the timeout and interval are
        // compared as TextToInt reads them, not as text.
        if (FieldValue(a, i) != FieldValue(b, i))
            fields.push_back(FieldNames[i]);
    }
    return fields;
}

int BaudIndex(const std::string &text)
{
    return IndexIn(BaudTable, text);
}

int ParityIndex(const std::string &text)
{
    return IndexIn(ParityTable, text);
}

std::string NotABaudRate(const std::string &shown)
{
    return shown + " is not one of " + Joined(BaudTable);
}

std::string NotAParity(const std::string &shown)
{
    return shown + " is not one of " + Joined(ParityTable);
}

std::string OutsideRange(const std::string &shown)
{
    return shown + " is outside 0.." + std::to_string(NumberFieldMaximum);
}
