#include "protocol/Link.h"

#include "host/Delay.h"

Link::Link(ToolWindow window, PortDirectory &ports)
    : Window(std::move(window))
    , SerialPort(ports)
    , Framer([this](const Text &reply) { Window.ReceiveTextEdit->SetContent(reply); })
{
    QObject::connect(&SerialPort, &SerialPortUnit::dataReceived, &SerialPort, [this](int byte) {
        if (!Closing)
            Framer.OnSerialByte(byte);
    });
    QObject::connect(&SerialPort, &SerialPortUnit::lineSilent, &SerialPort, [this] {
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

void ShowMessage(Link &link, const Text &text)
{
    if (!link.Closing)
        link.Window.ShowInfo(text);
}

void Wait(Link &link, int milliseconds)
{
    Delay(milliseconds, &link.Closing);
}
