#include "protocol/Connection.h"

#include "protocol/Commands.h"
#include "protocol/Link.h"
#include "protocol/Parsing.h"

namespace {

// While the device may be about to be powered on, the setting-mode command is
// offered at this many 20-ms steps, so that its first five seconds are hit.
constexpr int OfferingSteps = 25;

// ConnButton, SendButton, SetButton, ReadButton, in this order.
void SetActionButtonsDisabled(const ToolWindow &window, bool disabled)
{
    for (ButtonControl *button : {window.ConnButton, window.SendButton, window.SetButton, window.ReadButton})
        button->SetDisabled(disabled);
}

} // namespace

Outcome ReadConfiguration(Link &link)
{
    link.Configuration.reset();
    Text reply;
    const Outcome outcome = RunExchange(link, ReadConfigCommand, reply);
    if (outcome == Outcome::Done && FindText(reply, CommandPrefix) != -1) {
        link.Configuration = ParseConfigRecord(reply);
        if (link.Configuration)
            ShowConfiguration(link.Window, *link.Configuration);
    }
    return outcome;
}

Outcome ToggleConnection(Link &link)
{
    if (!link.LinkOpen) {
        link.LinkOpen = true;
        return Connect(link);
    }
    link.LinkOpen = false;
    const Outcome outcome = Disconnect(link);
    CloseLink(link);
    return outcome;
}

Outcome EnsureConnected(Link &link)
{
    return link.LinkOpen ? Outcome::Done : ToggleConnection(link);
}

Outcome Connect(Link &link)
{
    link.Window.ConnButton->SetCaption("CONN       ");
    DisableButtons(link);

    link.SerialPort.Close();
    Wait(link, 200);
    Outcome outcome = link.Closing ? Outcome::Closing : Outcome::Done;
    // The port is held from here until the connection is dropped.
    if (outcome == Outcome::Done && !link.HoldsPort)
        link.HoldsPort = link.SerialPort.Hold();
    if (outcome == Outcome::Done && (!link.HoldsPort || !link.SerialPort.Open()))
        outcome = Outcome::PortNotOpen;
    if (outcome == Outcome::Done) {
        const HandshakeOutcome handshake = Handshake(link);
        if (handshake.Connection == Outcome::Done) {
            link.LinkOpen = true;
            link.Window.ConnButton->SetCaption("    ");
            EnableButtons(link);
            // The configuration read is a bonus: a port that could not be
            // opened for it does not undo the connection, but is told.
            return handshake.Configuration == Outcome::ReopenFailed ? Outcome::ReopenFailed : Outcome::Done;
        }
        outcome = handshake.Connection;
    }
    CloseLink(link);
    ShowMessage(link, Operation::Connect, outcome);
    ResetToIdle(link);
    return outcome;
}

HandshakeOutcome Handshake(Link &link)
{
    DisableButtons(link);
    link.Version.clear();

    const Outcome entered = EnterSettingMode(link);
    if (entered != Outcome::Done)
        return {entered, entered};

    Text reply;
    const Outcome version = RunExchange(link, VersionCommand, reply);
    if (version != Outcome::Done)
        return {version, version};
    link.Version = reply;
    link.Window.VersionEdit->SetContent(reply);

    const Outcome configuration = ReadConfiguration(link);

    EnableButtons(link);
    return {Outcome::Done, configuration};
}

Outcome EnterSettingMode(Link &link)
{
    for (;;) {
        const bool offering = std::chrono::steady_clock::now() < link.OfferSettingUntil;
        Text reply;
        Outcome outcome = RunExchange(link, EnterSettingCommand, reply, offering ? OfferingSteps : ReplySteps);
        if (outcome == Outcome::Done && FindText(reply, "setting") != -1) {
            link.InSettingMode = true;
            return Outcome::Done;
        }
        // An answer without "setting" is a refusal, also while offering: the
        // device may have entered setting mode all the same, and is not
        // offered it again before it has been sent back. A port that could
        // not be opened again has dropped the connection.
        if (outcome == Outcome::Done)
            return Outcome::Refused;
        if (!offering || outcome == Outcome::Closing || outcome == Outcome::ReopenFailed ||
            std::chrono::steady_clock::now() >= link.OfferSettingUntil)
            return outcome;
        Wait(link, link.OfferRestMs);
    }
}

Outcome Disconnect(Link &link)
{
    DisableButtons(link);
    Text ignored;
    const Outcome outcome = RunExchange(link, LeaveSettingCommand, ignored);
    EnableButtons(link);
    // Whether and what the device answers does not matter; only that the
    // command went out whole.
    if (!link.InSettingMode)
        return Outcome::Done;
    return outcome == Outcome::Done ? Outcome::NoAnswer : outcome;
}

void DisableButtons(Link &link)
{
    SetActionButtonsDisabled(link.Window, true);
}

void EnableButtons(Link &link)
{
    SetActionButtonsDisabled(link.Window, false);
}

void ResetToIdle(Link &link)
{
    CloseLink(link);
    link.Framer.ResponseReady = true;
    link.Window.SendButton->SetCaption("SEND");
    link.Window.SetButton->SetCaption("SET ");
    link.Window.ReadButton->SetCaption("READ");
    EnableButtons(link);
}
