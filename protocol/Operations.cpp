#include "protocol/Operations.h"

#include "protocol/Commands.h"
#include "protocol/Connection.h"
#include "protocol/Exchange.h"
#include "protocol/Link.h"
#include "protocol/Messages.h"
#include "protocol/Parsing.h"
#include "protocol/PortControl.h"

namespace {

// Connects first when needed; false when there is still no connection (the
// connection has said why) or the window is closing. Otherwise the button
// shows its busy caption and the action buttons are disabled.
bool BeginOperation(Link &link, ButtonControl *button, const Text &busyCaption)
{
    EnsureConnected(link);
    if (link.LinkOpen == 0 || link.Closing)
        return false;
    button->SetCaption(busyCaption);
    DisableButtons(link);
    return true;
}

// READ and SET end alike: without a reply the tool says so and drops the
// connection; with any reply the buttons come back.
void EndOperation(Link &link, bool replied, ButtonControl *button, const Text &idleCaption)
{
    if (!replied) {
        ShowMessage(link, NoReplyMessage);
        ResetToIdle(link);
    } else {
        EnableButtons(link);
        button->SetCaption(idleCaption);
    }
}

} // namespace

void OnReadClicked(Link &link)
{
    if (!BeginOperation(link, link.Window.ReadButton, "READ  "))
        return;

    Text reply;
    const bool replied = RunExchange(link, ReadConfigCommand, reply);
    if (replied && FindText(reply, CommandPrefix) != -1)
        ParseConfigReply(link.Window, reply);

    EndOperation(link, replied, link.Window.ReadButton, "READ");
}

void OnSetClicked(Link &link)
{
    if (!BeginOperation(link, link.Window.SetButton, "\xC9\xE8\xD6\xC3\xD6\xD0")) // "设置中"
        return;

    // Composed after the reopen: an edit made during the 200 ms pause still goes out.
    Text reply;
    const bool replied = RunExchange(link, [&link] { return BuildSetCommand(link.Window); }, reply);

    EndOperation(link, replied, link.Window.SetButton, "SET ");
}

void OnSendClicked(Link &link)
{
    if (!BeginOperation(link, link.Window.SendButton, "\xB7\xA2\xCB\xCD\xD6\xD0")) // "发送中"
        return;

    // No reply is awaited: whatever the device answers shows in
    // ReceiveTextEdit when it comes.
    ReopenPort(link);
    const Text line = link.Window.SendTextEdit->Content();
    if (!line.empty() && !link.Closing) {
        link.Window.ReceiveTextEdit->SetContent({});
        link.SerialPort.Send(line + "\r\n");
    }

    EnableButtons(link);
    link.Window.SendButton->SetCaption("SEND");
}
