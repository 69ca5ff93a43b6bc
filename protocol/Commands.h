#pragma once

#include "host/Text.h"

#include <array>
#include <cstddef>

inline const Text CommandPrefix = "+++@@@AAA=";
inline const Text EnterSettingCommand = "+++@@@AAA=setting\r\n";
inline const Text VersionCommand = "+++@@@AAA=Ver\r\n";
inline const Text ReadConfigCommand = "+++@@@AAA=?\r\n";
inline const Text LeaveSettingCommand = "+++@@@AAA=working\r\n";

// The items of the baud-rate and parity boxes, in this order; an index into
// a table is also the item's index in its box.
inline const std::array<Text, 9> BaudTable = {
    "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400"};
inline const std::array<Text, 3> ParityTable = {"none", "odd", "even"};

// The longest terminal line a user can type: with its CR LF it goes out in
// under a second at 9600 baud, so sending it never holds the window up for
// longer, and it is never cut off on the line.
constexpr std::size_t LongestTerminalLine = 900;
// The longest timeout or interval a user can type or paste; a device's
// reply holds no longer field either. Keeps the configuration-write command
// short enough to go out whole in well under a second.
constexpr std::size_t LongestNumberText = 250;
// Timeout and interval are whole numbers from 0 to this.
constexpr int NumberFieldMaximum = 10000;

// The table text of a channel field's index (BaudTable for a baud-rate
// field, ParityTable for a parity field); empty for an index outside it.
Text ChannelText(std::size_t field, int index);
