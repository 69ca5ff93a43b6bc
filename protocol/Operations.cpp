#include "protocol/Operations.h"

#include "protocol/Commands.h"
#include "protocol/ConfigRecord.h"
#include "protocol/Connection.h"
#include "protocol/Link.h"

namespace {

// Connects first when needed: Done when connected, with the button showing
// its busy caption and the action buttons disabled; otherwise the
// connection has said why.
Outcome BeginOperation(Link &link, ButtonControl *button, const Text &busyCaption)
{
    const Outcome connected = EnsureConnected(link);
    if (!link.LinkOpen)
        return connected == Outcome::Done ? Outcome::Closing : connected;
    if (link.Closing)
        return Outcome::Closing;
    button->SetCaption(busyCaption);
    DisableButtons(link);
    return Outcome::Done;
}

// READ and SET end alike: without a reply the tool says so and drops the
// connection; with any reply the buttons come back.
Outcome EndOperation(Link &link, Operation operation, Outcome outcome, ButtonControl *button, const Text &idleCaption)
{
    if (outcome == Outcome::Done) {
        EnableButtons(link);
        button->SetCaption(idleCaption);
    } else {
        ShowMessage(link, operation, outcome);
        ResetToIdle(link);
    }
    return outcome;
}

} // namespace

Outcome OnReadClicked(Link &link)
{
    const Outcome begun = BeginOperation(link, link.Window.ReadButton, "READ  ");
    if (begun != Outcome::Done)
        return begun;
    return EndOperation(link, Operation::Read, ReadConfiguration(link), link.Window.ReadButton, "READ");
}

Outcome OnSetClicked(Link &link)
{
    const Outcome begun = BeginOperation(link, link.Window.SetButton, "\xC9\xE8\xD6\xC3\xD6\xD0"); // "设置中"
    if (begun != Outcome::Done)
        return begun;

    // Composed after the reopen: an edit made during the 200 ms pause still goes out.
    Text reply;
    const Outcome outcome = RunExchange(link, [&link] { return BuildSetCommand(ShownConfiguration(link.Window)); }, reply);
    return EndOperation(link, Operation::Set, outcome, link.Window.SetButton, "SET ");
}

Outcome OnSendClicked(Link &link)
{
    const Outcome begun = BeginOperation(link, link.Window.SendButton, "\xB7\xA2\xCB\xCD\xD6\xD0"); // "发送中"
    if (begun != Outcome::Done)
        return begun;

    // No reply is awaited: whatever the device answers shows in
    // ReceiveTextEdit when it comes.
    Outcome outcome = ReopenPort(link);
    const Text line = link.Window.SendTextEdit->Content();
    if (!line.empty() && !link.Closing) {
        link.Window.ReceiveTextEdit->SetContent({});
        link.SerialPort.Send(line + "\r\n");
    }

    EnableButtons(link);
    link.Window.SendButton->SetCaption("SEND");
    return outcome;
}
