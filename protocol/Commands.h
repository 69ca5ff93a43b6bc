#pragma once

#include "host/Text.h"

#include <cstddef>

inline const Text CommandPrefix = "+++@@@AAA=";
inline const Text EnterSettingCommand = "+++@@@AAA=setting\r\n";
inline const Text VersionCommand = "+++@@@AAA=Ver\r\n";
inline const Text ReadConfigCommand = "+++@@@AAA=?\r\n";
inline const Text LeaveSettingCommand = "+++@@@AAA=working\r\n";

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
