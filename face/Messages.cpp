/*
 * Maps how an operation ended to the information box's text, and composes the trace message.
 */
#include "face/Messages.h"

#include "host/Encoding.h"
#include "host/Utf8.h"

Text MessageFor(Operation operation, Outcome outcome)
{
    // Done and Closing yield no message, whatever the operation.
    if (outcome == Outcome::Done || outcome == Outcome::Closing)
        return {};
    switch (operation) {
    case Operation::Connect:
        return outcome == Outcome::PortNotOpen ? PortNotOpenMessage : ConnectionFailedMessage;
    case Operation::Reopen:
        return outcome == Outcome::ReopenFailed ? ReopenFailedMessage : Text();
    case Operation::Read:
    case Operation::Set:
        // ReopenFailed counts as no reply for READ and SET.
        return outcome == Outcome::NoAnswer || outcome == Outcome::ReopenFailed ? NoReplyMessage : Text();
    case Operation::Send:
    case Operation::Disconnect:
        return {};
    }
    return {};
}

Text TraceMessage(bool stopped, const std::string &why)
{
    // why arrives as UTF-8 and is converted to GBK like the rest of the text.
    return Text(stopped ? "Trace stopped!" : "Trace not started!") + "\r\n\r\n" + Utf16ToGbk(Utf8ToUtf16(why)) +
           "\r\n\r\nThe work goes on without it.";
}
