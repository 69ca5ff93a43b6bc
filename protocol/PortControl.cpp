#include "protocol/PortControl.h"

#include "protocol/Commands.h"
#include "protocol/Link.h"
#include "protocol/Messages.h"

void OnPortSelected(Link &link)
{
    const int index = link.Window.PortCombo->Selection();
    link.SerialPort.SetPortNumber(link.Window.PortCombo->ItemValue(index));
    if (link.LinkOpen == 0)
        return;
    ReopenPort(link);
}

void CloseLink(Link &link)
{
    link.SerialPort.Close();
    link.LinkOpen = 0;
    link.Window.ConnButton->SetCaption("CONN");
}

bool ReopenPort(Link &link)
{
    link.SerialPort.Close();
    Wait(link, 200);
    // Once the window is closing nothing goes on the line any more.
    if (link.Closing)
        return false;
    if (link.SerialPort.Open())
        return true;
    ShowMessage(link, ReopenFailedMessage);
    CloseLink(link);
    return false;
}

void SendCommand(Link &link, const Text &command)
{
    if (link.Closing)
        return;
    link.Window.SendTextEdit->SetContent(command);
    link.Window.ReceiveTextEdit->SetContent("");
    // The device leaves setting mode once the command has gone out whole; its
    // answer, or its silence, tells nothing more.
    if (link.SerialPort.Send(command) && command == LeaveSettingCommand)
        link.InSettingMode = false;
}
