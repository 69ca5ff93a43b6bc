#pragma once

#include "host/Text.h"

#include <array>
#include <cstddef>
#include <optional>

// The device's configuration as it travels on the line: ten fields in this
// order. The channel fields come first, COM1 baud rate, COM1 parity, COM2
// baud rate, ... COM4 parity; then the timeout and the polling interval.
constexpr std::size_t ChannelFieldCount = 8;
constexpr std::size_t ConfigFieldCount = ChannelFieldCount + 2;
constexpr std::size_t TimeoutField = ChannelFieldCount;
constexpr std::size_t IntervalField = ChannelFieldCount + 1;

// The values a channel field can take, in this order; an index into a table
// is also the item's index in the window's box for the field.
inline const std::array<Text, 9> BaudTable = {
    "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400"};
inline const std::array<Text, 3> ParityTable = {"none", "odd", "even"};

// A baud-rate field is followed by its channel's parity field.
constexpr bool IsBaudField(std::size_t field)
{
    return field < ChannelFieldCount && field % 2 == 0;
}

// The table text of a channel field's index (BaudTable for a baud-rate
// field, ParityTable for a parity field); empty for an index outside it.
Text ChannelText(std::size_t field, int index);

struct ConfigRecord
{
    // Each channel field's index into BaudTable or ParityTable; -1 for none.
    std::array<int, ChannelFieldCount> Channels{-1, -1, -1, -1, -1, -1, -1, -1};
    // As the device gave them or the user typed them: sent back unchanged.
    Text Timeout;
    Text Interval;
    bool operator==(const ConfigRecord &) const = default;
};

// The record in a configuration reply: each channel field is looked up by
// containment (the first table entry found in the field wins), timeout and
// interval are taken as they are. Nothing for a reply with fewer than ten
// fields: a field missing would put every later value in the wrong place.
std::optional<ConfigRecord> ParseConfigRecord(const Text &reply);

// The configuration-write command for the record: the prefix, the ten
// fields separated by commas, CR LF. A channel field without an entry is
// sent empty; values are not judged: that is the device's business.
Text BuildSetCommand(const ConfigRecord &record);

// A timeout's or interval's text held to 0..10000 by its leading number, as
// the window's number boxes hold it: "0" below, "10000" above, else unchanged.
Text ClampedNumber(const Text &text);
