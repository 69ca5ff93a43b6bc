#include "face/Messages.h"

Text MessageFor(Operation operation, Outcome outcome)
{
    if (outcome == Outcome::Done || outcome == Outcome::Closing)
        return {};
    switch (operation) {
    case Operation::Connect:
        return outcome == Outcome::PortNotOpen ? PortNotOpenMessage : ConnectionFailedMessage;
    case Operation::Reopen:
        return outcome == Outcome::ReopenFailed ? ReopenFailedMessage : Text();
    case Operation::Read:
    case Operation::Set:
        return outcome == Outcome::NoAnswer || outcome == Outcome::ReopenFailed ? NoReplyMessage : Text();
    case Operation::Send:
    case Operation::Disconnect:
        return {};
    }
    return {};
}
