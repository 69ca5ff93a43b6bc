#pragma once

#include "protocol/Commands.h"
#include "protocol/ConfigRecord.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// tq5520ctl keeps a device's configuration as the engine's ConfigRecord,
// whole: every channel field an entry of its table, the timeout and the
// interval numbers from 0 to NumberFieldMaximum in plain decimal digits, as
// its files, options and the window's number boxes hold them.

// Some fields to change; the rest stays as the device holds it.
struct ConfigurationChange
{
    std::array<std::optional<int>, 4> Baud;
    std::array<std::optional<int>, 4> Parity;
    std::optional<int> Timeout;
    std::optional<int> Interval;

    bool Empty() const;
    ConfigRecord AppliedTo(ConfigRecord record) const;
};

// The fields as the file and the messages name them, in the file's order:
// com1_baud, com1_parity, ... com4_baud, com4_parity, timeout, interval.
inline const std::array<std::string, 10> FieldNames = {
    "com1_baud", "com1_parity", "com2_baud", "com2_parity", "com3_baud", "com3_parity",
    "com4_baud", "com4_parity", "timeout", "interval"};

// Field i of FieldNames as a number: 0..7, the channels' baud rate and
// parity in turn, as table indices; 8 and 9 the timeout and the interval.
int FieldValue(const ConfigRecord &record, size_t field);
void SetFieldValue(ConfigRecord &record, size_t field, int value);

// Names of the fields in which a and b differ, in the file's order.
std::vector<std::string> DifferingFields(const ConfigRecord &a, const ConfigRecord &b);

// A baud rate or parity as written ("115200", "even") to its table index;
// -1 when the text is not exactly a table entry.
int BaudIndex(const std::string &text);
int ParityIndex(const std::string &text);

// The messages for a value that is not a baud rate, not a parity, or not a
// number from 0 to NumberFieldMaximum, as shown.
std::string NotABaudRate(const std::string &shown);
std::string NotAParity(const std::string &shown);
std::string OutsideRange(const std::string &shown);
