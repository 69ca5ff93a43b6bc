#pragma once

#include "protocol/Commands.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// A device's whole configuration. Baud and parity are indices into BaudTable
// and ParityTable (protocol/Commands.h), per channel COM1..COM4.
struct Configuration
{
    std::array<int, 4> Baud{};
    std::array<int, 4> Parity{};
    int Timeout = 0;  // 0..NumberFieldMaximum
    int Interval = 0; // 0..NumberFieldMaximum
    bool operator==(const Configuration &) const = default;
};

// Some fields to change; the rest stays as the device holds it.
struct ConfigurationChange
{
    std::array<std::optional<int>, 4> Baud;
    std::array<std::optional<int>, 4> Parity;
    std::optional<int> Timeout;
    std::optional<int> Interval;

    bool Empty() const;
    Configuration AppliedTo(Configuration config) const;
};

// The fields as the file and the messages name them, in the file's order:
// com1_baud, com1_parity, ... com4_baud, com4_parity, timeout, interval.
inline const std::array<std::string, 10> FieldNames = {
    "com1_baud", "com1_parity", "com2_baud", "com2_parity", "com3_baud", "com3_parity",
    "com4_baud", "com4_parity", "timeout", "interval"};

// Field i of FieldNames: 0..7 are the channels' baud and parity in turn.
int &FieldValue(Configuration &config, size_t field);
int FieldValue(const Configuration &config, size_t field);

// Names of the fields in which a and b differ, in the file's order.
std::vector<std::string> DifferingFields(const Configuration &a, const Configuration &b);

// A baud rate or parity as written ("115200", "even") to its table index;
// -1 when the text is not exactly a table entry.
int BaudIndex(const std::string &text);
int ParityIndex(const std::string &text);

// The messages for a value that is not a baud rate, not a parity, or not a
// number from 0 to NumberFieldMaximum, as shown.
std::string NotABaudRate(const std::string &shown);
std::string NotAParity(const std::string &shown);
std::string OutsideRange(const std::string &shown);
