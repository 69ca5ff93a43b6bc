#pragma once

#include "host/Text.h"

#include <functional>

class Link;

// Waits up to steps × 20 ms for ResponseReady, handling events meanwhile.
void WaitForReply(Link &link, int steps = 100);

// One command and its reply: reopen the port, clear ResponseReady, show and
// send the command, wait. True with the reply when one came in time. The
// command is composed after the reopen, from the window as it is then.
bool RunExchange(Link &link, const std::function<Text()> &compose, Text &reply, int steps = 100);
bool RunExchange(Link &link, const Text &command, Text &reply);
