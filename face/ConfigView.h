#pragma once

#include "protocol/ConfigRecord.h"

struct ToolWindow;

// Moves a record between the window and the value. Showing writes the eight
// channel boxes in field order, then the timeout box, then the interval box;
// each number box clamps its value inside its write.
void ShowConfiguration(const ToolWindow &window, const ConfigRecord &record);
ConfigRecord ShownConfiguration(const ToolWindow &window);

// Gives the eight channel boxes their items: the baud rates, or the parities.
void FillChannelCombos(const ToolWindow &window);

// Writes a configuration reply onto the window, as READ does; false, and
// nothing written, for a reply with fewer than ten fields.
bool ParseConfigReply(const ToolWindow &window, const Text &reply);
// The configuration-write command for the window as it is now.
Text BuildSetCommand(const ToolWindow &window);
