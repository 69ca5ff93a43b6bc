#pragma once

#include "host/Text.h"
#include "protocol/ConfigRecord.h"
#include "protocol/Outcome.h"

#include <functional>

class Link;

// The operations on one device, as values: each returns how it ended and
// leaves what it got on the link (Version, Configuration); what happens
// meanwhile is told to the link's listener. None knows a window.

// Opens the port for a connection: closes it, waits 200 ms, holds it (no
// other program gets it until CloseLink) and opens it. Done, PortNotOpen,
// or Closing when the link began closing meanwhile.
Outcome OpenPort(Link &link);

// How the handshake's steps ended: the connection stands when the device
// accepted setting mode and answered for its version, whatever became of the
// configuration read.
struct HandshakeOutcome
{
    Outcome Connection = Outcome::Done;
    Outcome Configuration = Outcome::Done;
};
// Setting mode, version, configuration, each after a reopen of the port.
HandshakeOutcome Handshake(Link &link);

// The setting-mode command, offered again while link.OfferSettingUntil has
// not passed and the device stays silent. Refused on an answer without
// "setting".
Outcome EnterSettingMode(Link &link);

// The configuration read: a reply that carries the prefix and all ten
// fields goes into link.Configuration (and is told); any other leaves the
// record empty.
Outcome ReadConfiguration(Link &link);

// The configuration write, composed after the reopen (an edit made during
// the pause still goes out). Done once any reply came, whatever it says.
Outcome WriteConfiguration(Link &link, const std::function<ConfigRecord()> &compose);

// A terminal line with CR LF after it, taken after the reopen; nothing is
// sent for an empty line. No reply is awaited: what the device answers is
// framed when it comes. Done once the port was open again.
Outcome SendLine(Link &link, const std::function<Text()> &line);

// The working-mode command; what the device answers is not looked at. The
// caller drops the connection afterwards. Done once the command went out
// whole (or the device was not in setting mode).
Outcome Disconnect(Link &link);
