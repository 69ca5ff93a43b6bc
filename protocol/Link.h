#pragma once

#include "protocol/ConfigRecord.h"
#include "protocol/LinkListener.h"
#include "protocol/Outcome.h"
#include "serial/ReplyFramer.h"
#include "serial/SerialPortUnit.h"

#include <chrono>
#include <functional>
#include <optional>

class PortDirectory;

// The tool's link to one device: the serial port with the framer that turns
// what arrives into replies, what the link knows of the device, and who is
// told what happens on it. Every operation on the device works on one Link;
// a window's lives as long as the window. Links share nothing, so several
// can run at once, each on its own thread.
class Link
{
public:
    // Port numbers are looked up in ports, which must outlive the link.
    explicit Link(PortDirectory &ports);
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;

    // Told what happens on the link.
    LinkListeners Listeners;
    SerialPortUnit SerialPort;
    ReplyFramer Framer;

    // The tool counts as connected: from the start of connecting until the
    // connection is dropped or disconnecting begins. While it is set, a port
    // chosen in the list is opened at once.
    bool LinkOpen = false;
    // The window has begun to close: waits end at once, nothing more is sent,
    // shown or published.
    bool Closing = false;
    // Until when the setting-mode command is offered again while the device
    // stays silent, for a device about to be powered on; the window offers
    // it once.
    std::chrono::steady_clock::time_point OfferSettingUntil{};
    // How long the line rests between two of those offers. The window and
    // --wait offer again at once; a station that waits on many ports all day
    // rests, and still hits every device's first five seconds.
    int OfferRestMs = 0;
    // The device accepted the setting-mode command and has not been sent back
    // to working mode since.
    bool InSettingMode = false;
    // The setting-mode command went out whole and the device has not been
    // sent back since: it may be in setting mode, whether its answer is still
    // awaited, was not accepted or was. The window goes by InSettingMode
    // alone; tq5520ctl also sends back a device that may be in setting mode
    // when it was interrupted or the answer was not accepted.
    bool MayBeInSettingMode = false;
    // The connection holds the port (SerialPortUnit::Hold) from connecting
    // until it is dropped, so that no other program has it in between.
    bool HoldsPort = false;
    // The device's answer to the version command, as it came; empty until one came.
    Text Version;
    // The configuration of the last configuration reply that held all ten
    // fields; nothing when the last configuration read gave none.
    std::optional<ConfigRecord> Configuration;
};

// The line the device speaks: 9600 baud, no parity, 8 data bits, one stop
// bit. Stored; it takes effect at the next open.
void SetLineSettings(Link &link);

// The window has begun to close: an operation in progress unwinds.
void BeginClosing(Link &link);

// Waits on the GUI thread, handling events; ends at once when closing.
void Wait(Link &link, int milliseconds);

// Drops the connection: port closed and no longer held, LinkOpen cleared;
// told as LinkClosed.
void CloseLink(Link &link);

// Close, wait 200 ms, open. A failed open is told (ReopenFailed) and drops
// the connection: ReopenFailed. Closing when the link began closing meanwhile.
Outcome ReopenPort(Link &link);

// Tells the command (CommandSent) and sends it.
// False when it did not go out whole. The setting-mode command, sent whole,
// sets link.MayBeInSettingMode; the working-mode command, sent whole, ends it
// and link.InSettingMode.
bool SendCommand(Link &link, const Text &command);

// The wait for a reply: 100 steps of 20 ms, two seconds.
constexpr int ReplySteps = 100;

// Waits up to steps × 20 ms for ResponseReady, handling events meanwhile.
void WaitForReply(Link &link, int steps = ReplySteps);

// One command and its reply: reopen the port, clear ResponseReady, show and
// send the command, wait. The command is composed after the reopen, from the
// window as it is then. Done with the reply as the framer framed it (zero
// bytes left out); NoAnswer; ReopenFailed once the wait has run out; Closing.
Outcome RunExchange(Link &link, const std::function<Text()> &compose, Text &reply, int steps = ReplySteps);
Outcome RunExchange(Link &link, const Text &command, Text &reply, int steps = ReplySteps);
