#include "face/Operations.h"

#include "face/ConfigView.h"
#include "face/Face.h"
#include "host/ports/PortDirectory.h"
#include "protocol/Link.h"
#include "protocol/Operations.h"

#include <vector>

namespace {

void SetButtonsDisabled(const ToolWindow &view, bool disabled)
{
    for (ButtonControl *button : {view.ConnButton, view.SendButton, view.SetButton, view.ReadButton})
        button->SetDisabled(disabled);
}

// Connects first when needed: Done when connected, with the button showing
// its busy caption and the action buttons disabled; otherwise the
// connection has said why.
Outcome BeginOperation(Face &face, ButtonControl *button, const Text &busyCaption)
{
    const Outcome connected = EnsureConnected(face);
    if (!face.DeviceLink.LinkOpen)
        return connected == Outcome::Done ? Outcome::Closing : connected;
    if (face.DeviceLink.Closing)
        return Outcome::Closing;
    button->SetCaption(busyCaption);
    DisableButtons(face.View);
    return Outcome::Done;
}

// READ and SET end alike: without a reply the tool says so and drops the
// connection; with any reply the buttons come back.
Outcome EndOperation(Face &face, Operation operation, Outcome outcome, ButtonControl *button, const Text &idleCaption)
{
    if (outcome == Outcome::Done) {
        EnableButtons(face.View);
        button->SetCaption(idleCaption);
    } else {
        ShowMessage(face, operation, outcome);
        ResetToIdle(face);
    }
    return outcome;
}

} // namespace

void OnMainWindowCreated(Face &face)
{
    RefreshPortList(face);
    ComboControl &portCombo = *face.View.PortCombo;
    portCombo.SetSelection(0);
    face.DeviceLink.SerialPort.SetPortNumber(portCombo.ItemValue(portCombo.Selection()));
    SetLineSettings(face.DeviceLink);
    face.DeviceLink.LinkOpen = false;
}

void RefreshPortList(Face &face)
{
    std::vector<ComPortEntry> entries;
    face.Ports.EnumerateComPorts(entries);

    ComboControl &combo = *face.View.PortCombo;
    combo.SetSelection(-1);
    combo.Clear();
    for (const ComPortEntry &entry : entries)
        combo.DescribeItem(combo.AddItem("COM" + std::to_string(entry.PortNumber), entry.PortNumber), entry);
    // Selecting here is not the user's choice: the port keeps its number.
    if (!entries.empty())
        combo.SetSelection(0);
}

void OnPortSelected(Face &face)
{
    const ComboControl &combo = *face.View.PortCombo;
    face.DeviceLink.SerialPort.SetPortNumber(combo.ItemValue(combo.Selection()));
    if (face.DeviceLink.LinkOpen)
        ReopenPort(face.DeviceLink);
}

Outcome ToggleConnection(Face &face)
{
    Link &link = face.DeviceLink;
    if (!link.LinkOpen) {
        link.LinkOpen = true;
        return Connect(face);
    }
    link.LinkOpen = false;
    DisableButtons(face.View);
    const Outcome outcome = Disconnect(link);
    EnableButtons(face.View);
    CloseLink(link);
    return outcome;
}

Outcome EnsureConnected(Face &face)
{
    return face.DeviceLink.LinkOpen ? Outcome::Done : ToggleConnection(face);
}

Outcome Connect(Face &face)
{
    Link &link = face.DeviceLink;
    face.View.ConnButton->SetCaption("CONN       ");
    DisableButtons(face.View);

    Outcome outcome = OpenPort(link);
    if (outcome == Outcome::Done) {
        // The handshake brackets its own work with the buttons.
        DisableButtons(face.View);
        const HandshakeOutcome handshake = Handshake(link);
        if (handshake.Connection == Outcome::Done) {
            EnableButtons(face.View);
            link.LinkOpen = true;
            face.View.ConnButton->SetCaption("    ");
            EnableButtons(face.View);
            // The configuration read is a bonus: a port that could not be
            // opened for it does not undo the connection, but is told.
            return handshake.Configuration == Outcome::ReopenFailed ? Outcome::ReopenFailed : Outcome::Done;
        }
        outcome = handshake.Connection;
    }
    CloseLink(link);
    ShowMessage(face, Operation::Connect, outcome);
    ResetToIdle(face);
    return outcome;
}

Outcome OnReadClicked(Face &face)
{
    const Outcome begun = BeginOperation(face, face.View.ReadButton, "READ  ");
    if (begun != Outcome::Done)
        return begun;
    return EndOperation(face, Operation::Read, ReadConfiguration(face.DeviceLink), face.View.ReadButton, "READ");
}

Outcome OnSetClicked(Face &face)
{
    const Outcome begun = BeginOperation(face, face.View.SetButton, "\xC9\xE8\xD6\xC3\xD6\xD0"); // "设置中"
    if (begun != Outcome::Done)
        return begun;
    // Composed after the reopen: an edit made during the 200 ms pause still goes out.
    const Outcome outcome = WriteConfiguration(face.DeviceLink, [&face] { return ShownConfiguration(face.View); });
    return EndOperation(face, Operation::Set, outcome, face.View.SetButton, "SET ");
}

Outcome OnSendClicked(Face &face)
{
    const Outcome begun = BeginOperation(face, face.View.SendButton, "\xB7\xA2\xCB\xCD\xD6\xD0"); // "发送中"
    if (begun != Outcome::Done)
        return begun;
    // No reply is awaited: whatever the device answers shows in
    // ReceiveTextEdit when it comes.
    const Outcome outcome = SendLine(face.DeviceLink, [&face] { return face.View.SendTextEdit->Content(); });
    EnableButtons(face.View);
    face.View.SendButton->SetCaption("SEND");
    return outcome;
}

void DisableButtons(const ToolWindow &view)
{
    SetButtonsDisabled(view, true);
}

void EnableButtons(const ToolWindow &view)
{
    SetButtonsDisabled(view, false);
}

void ResetToIdle(Face &face)
{
    CloseLink(face.DeviceLink);
    face.DeviceLink.Framer.ResponseReady = true;
    face.View.SendButton->SetCaption("SEND");
    face.View.SetButton->SetCaption("SET ");
    face.View.ReadButton->SetCaption("READ");
    EnableButtons(face.View);
}

void ShowMessage(Face &face, Operation operation, Outcome outcome)
{
    const Text text = MessageFor(operation, outcome);
    if (!text.empty() && !face.DeviceLink.Closing)
        face.View.ShowInfo(text);
}

void ShowWhenIdle(Face &face, const Text &message)
{
    face.WaitingMessages.push_back(message);
    if (face.RoutinesRunning == 0)
        ShowWaitingMessages(face);
}

void ShowWaitingMessages(Face &face)
{
    while (!face.WaitingMessages.empty() && face.RoutinesRunning == 0) {
        const Text message = face.WaitingMessages.front();
        face.WaitingMessages.erase(face.WaitingMessages.begin());
        if (!face.DeviceLink.Closing)
            face.View.ShowInfo(message);
    }
}
