#include "protocol/Link.h"

#include "host/Delay.h"
#include "protocol/Commands.h"

Link::Link(PortDirectory &ports)
    : SerialPort(ports)
    , Framer([this](const Text &reply) { Listeners.ReplyFramed(reply); })
{
    SerialPort.DataReceived.Add([this](int byte) {
        if (!Closing)
            Framer.OnSerialByte(byte);
    });
    SerialPort.LineSilent.Add([this] {
        if (!Closing)
            Framer.OnLineSilent();
    });
}

void SetLineSettings(Link &link)
{
    link.SerialPort.SetBaudRate(9600);
    link.SerialPort.SetParity(0);
    link.SerialPort.SetDataBits(8);
    link.SerialPort.SetStopBits(1);
}

void BeginClosing(Link &link)
{
    link.Closing = true;
}

void Wait(Link &link, int milliseconds)
{
    Delay(milliseconds, &link.Closing);
}

void CloseLink(Link &link)
{
    link.SerialPort.Close();
    if (link.HoldsPort) {
        link.SerialPort.Release();
        link.HoldsPort = false;
    }
    link.LinkOpen = false;
    link.Listeners.LinkClosed();
}

Outcome ReopenPort(Link &link)
{
    link.SerialPort.Close();
    Wait(link, 200);
    // Once the window is closing nothing goes on the line any more.
    if (link.Closing)
        return Outcome::Closing;
    if (link.SerialPort.Open())
        return Outcome::Done;
    link.Listeners.ReopenFailed();
    CloseLink(link);
    return Outcome::ReopenFailed;
}

bool SendCommand(Link &link, const Text &command)
{
    if (link.Closing)
        return false;
    link.Listeners.CommandSent(command);
    const bool sent = link.SerialPort.Send(command);
    // The device enters or leaves setting mode once the command has gone out
    // whole; its answer, or its silence, tells nothing more.
    if (sent && command == EnterSettingCommand)
        link.MayBeInSettingMode = true;
    if (sent && command == LeaveSettingCommand) {
        link.InSettingMode = false;
        link.MayBeInSettingMode = false;
    }
    return sent;
}

void WaitForReply(Link &link, int steps)
{
    for (int step = 0; step < steps; ++step) {
        Wait(link, 20);
        if (link.Framer.ResponseReady || link.Closing)
            return;
    }
}

Outcome RunExchange(Link &link, const std::function<Text()> &compose, Text &reply, int steps)
{
    if (link.Closing)
        return Outcome::Closing;
    const Outcome reopened = ReopenPort(link);
    link.Framer.ResponseReady = false;
    // After a failed reopen the command goes nowhere and the wait runs out,
    // as on a line that stays silent.
    SendCommand(link, compose());
    WaitForReply(link, steps);
    if (link.Closing)
        return Outcome::Closing;
    if (reopened != Outcome::Done)
        return reopened;
    if (!link.Framer.ResponseReady)
        return Outcome::NoAnswer;
    reply = link.Framer.Reply();
    return Outcome::Done;
}

Outcome RunExchange(Link &link, const Text &command, Text &reply, int steps)
{
    return RunExchange(link, [&command] { return command; }, reply, steps);
}
