#pragma once

#include "protocol/ToolWindow.h"
#include "serial/ReplyFramer.h"
#include "serial/SerialPortUnit.h"

#include <chrono>
#include <cstdint>

class PortDirectory;

// The tool's connection to one device: the window it shows its work on, the
// serial port with the framer that turns what arrives into replies, and the
// connection state. The routines of the protocol all work on one Link; it
// lives as long as the window.
class Link
{
public:
    // Port numbers are looked up in ports, which must outlive the link.
    Link(ToolWindow window, PortDirectory &ports);
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;

    const ToolWindow Window;
    SerialPortUnit SerialPort;
    ReplyFramer Framer;

    // 1 while the tool counts as connected, and already while it connects.
    int32_t LinkOpen = 0;
    // The window has begun to close: waits end at once, nothing more is sent,
    // shown or published.
    bool Closing = false;
    // Until when the setting-mode command is offered again while the device
    // stays silent, for a device about to be powered on; the window offers
    // it once.
    std::chrono::steady_clock::time_point OfferSettingUntil{};
    // The device accepted the setting-mode command and has not been sent back
    // to working mode since.
    bool InSettingMode = false;
};

// The line the device speaks: 9600 baud, no parity, 8 data bits, one stop
// bit. Stored; it takes effect at the next open.
void SetLineSettings(Link &link);

// The window has begun to close: an operation in progress unwinds.
void BeginClosing(Link &link);

// Shows a message in the information box, unless the window is closing.
void ShowMessage(Link &link, const Text &text);

// Waits on the GUI thread, handling events; ends at once when closing.
void Wait(Link &link, int milliseconds);
