#pragma once

#include "host/Text.h"

#include <functional>

class Link;

// The wait for a reply: 100 steps of 20 ms, two seconds.
constexpr int ReplySteps = 100;

// Waits up to steps × 20 ms for ResponseReady, handling events meanwhile.
void WaitForReply(Link &link, int steps = ReplySteps);

// One command and its reply: reopen the port, clear ResponseReady, show and
// send the command, wait. True with the reply when one came in time. The
// command is composed after the reopen, from the window as it is then.
bool RunExchange(Link &link, const std::function<Text()> &compose, Text &reply, int steps = ReplySteps);
bool RunExchange(Link &link, const Text &command, Text &reply, int steps = ReplySteps);
