#include "protocol/Connection.h"

#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Link.h"
#include "protocol/Messages.h"
#include "protocol/Parsing.h"
#include "protocol/PortControl.h"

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

void ToggleConnection(Link &link)
{
    link.LinkOpen = (link.LinkOpen & 1) ^ 1;
    if (link.LinkOpen == 1) {
        Connect(link);
    } else {
        Disconnect(link);
        CloseLink(link);
    }
}

void EnsureConnected(Link &link)
{
    if (link.LinkOpen == 0)
        ToggleConnection(link);
}

void Connect(Link &link)
{
    link.Window.ConnButton->SetCaption("CONN       ");
    DisableButtons(link);

    link.SerialPort.Close();
    Wait(link, 200);
    const bool opened = !link.Closing && link.SerialPort.Open();
    if (!opened) {
        CloseLink(link);
        ShowMessage(link, PortNotOpenMessage);
        ResetToIdle(link);
        return;
    }

    if (Handshake(link) != 0) {
        CloseLink(link);
        ShowMessage(link, ConnectionFailedMessage);
        ResetToIdle(link);
        return;
    }

    link.LinkOpen = 1;
    link.Window.ConnButton->SetCaption("    ");
    EnableButtons(link);
}

int Handshake(Link &link)
{
    const int entered = EnterSettingMode(link);
    if (entered != 0)
        return entered;

    Text reply;
    if (!RunExchange(link, VersionCommand, reply))
        return 2;
    link.Window.VersionEdit->SetContent(reply);

    // The configuration read is a bonus: without it the connection still stands.
    if (RunExchange(link, ReadConfigCommand, reply) && FindText(reply, CommandPrefix) != -1)
        ParseConfigReply(link.Window, reply);
    return 0;
}

int EnterSettingMode(Link &link)
{
    for (;;) {
        const bool offering = std::chrono::steady_clock::now() < link.OfferSettingUntil;
        Text reply;
        const bool replied = RunExchange(link, EnterSettingCommand, reply, offering ? OfferingSteps : ReplySteps);
        if (replied && FindText(reply, "setting") != -1) {
            link.InSettingMode = true;
            return 0;
        }
        const int result = replied ? 1 : 2;
        // While the device may be about to be switched on, what it says
        // without "setting" (a power-on glitch, a banner) is no refusal yet.
        // A port that could not be opened again has dropped the connection.
        if (!offering || link.Closing || link.LinkOpen == 0 || std::chrono::steady_clock::now() >= link.OfferSettingUntil)
            return result;
    }
}

void Disconnect(Link &link)
{
    DisableButtons(link);
    Text ignored;
    RunExchange(link, LeaveSettingCommand, ignored);
    EnableButtons(link);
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
    link.SerialPort.Close();
    link.LinkOpen = 0;
    link.Window.ConnButton->SetCaption("CONN");
    link.Framer.ResponseReady = 1;
    link.Window.SendButton->SetCaption("SEND");
    link.Window.SetButton->SetCaption("SET ");
    link.Window.ReadButton->SetCaption("READ");
    EnableButtons(link);
}
