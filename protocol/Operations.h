#pragma once

#include "host/Text.h"
#include "protocol/Outcome.h"

class Link;
struct ToolWindow;

// The click handlers of READ, SET and SEND. Each connects first when needed
// and returns the connection's outcome when that failed, else its own.
// READ leaves the configuration it read in link.Configuration.
Outcome OnReadClicked(Link &link);
Outcome OnSetClicked(Link &link);
// Done once the line went out (or there was none to send); what the device
// answers comes later, through the framer.
Outcome OnSendClicked(Link &link);

// A number box's text held to 0..10000 by its leading number: "0" below,
// "10000" above, else unchanged.
Text ClampedNumber(const Text &text);
// Content-changed handlers: hold the box to 0..10000.
void OnIntervalChanged(const ToolWindow &window);
void OnTimeoutChanged(const ToolWindow &window);
