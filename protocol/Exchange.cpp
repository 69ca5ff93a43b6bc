/*
 * Runs one command-and-reply exchange: the port is reopened, ResponseReady is cleared, the command
 * is sent, and then ResponseReady is polled every 20 ms until it is set or the link begins
 * closing. The reply is taken from ReceiveTextEdit.
 */
#include "protocol/Exchange.h"

#include "protocol/Link.h"
#include "protocol/PortControl.h"

void WaitForReply(Link &link, int steps)
{
    for (int step = 0; step < steps; ++step) {
        Wait(link, 20);
        if (link.Framer.ResponseReady == 1 || link.Closing)
            return;
    }
}

bool RunExchange(Link &link, const std::function<Text()> &compose, Text &reply, int steps)
{
    if (link.Closing)
        return false;
    ReopenPort(link);
    // Cleared before sending, so that a flag left over from an earlier reply cannot end the wait
    // at once.
    link.Framer.ResponseReady = 0;
    SendCommand(link, compose());
    WaitForReply(link, steps);
    if (link.Framer.ResponseReady != 1 || link.Closing)
        return false;
    reply = link.Window.ReceiveTextEdit->Content();
    return true;
}

bool RunExchange(Link &link, const Text &command, Text &reply, int steps)
{
    return RunExchange(link, [&command] { return command; }, reply, steps);
}
