#pragma once

#include "protocol/Outcome.h"

class Link;

// Click handler of ConnButton: connects when disconnected, else sends the
// device back to working mode and drops the connection.
Outcome ToggleConnection(Link &link);
// Connects first when not connected: Done when the tool is connected.
Outcome EnsureConnected(Link &link);
// Opens the port and runs the handshake. Done when connected, else why not,
// after the message. Also ReopenFailed while connected: the port could not
// be opened again for the configuration read, which the connection does not
// need.
Outcome Connect(Link &link);
// How the handshake's steps ended: the connection stands when the device
// accepted setting mode and answered for its version, whatever became of the
// configuration read.
struct HandshakeOutcome
{
    Outcome Connection = Outcome::Done;
    Outcome Configuration = Outcome::Done;
};
// Setting mode, version, configuration.
HandshakeOutcome Handshake(Link &link);
// The setting-mode command, offered again while link.OfferSettingUntil has
// not passed and the device stays silent. Refused on an answer without
// "setting".
Outcome EnterSettingMode(Link &link);
// Sends the device back to working mode; what it answers is not looked at.
// The caller drops the connection afterwards. Done once the command went out
// whole (or the device was not in setting mode).
Outcome Disconnect(Link &link);
// The configuration step of the handshake and of READ: a reply that carries
// the prefix and all ten fields goes onto the window and into
// link.Configuration; any other leaves both as they were and the record empty.
Outcome ReadConfiguration(Link &link);
void DisableButtons(Link &link);
void EnableButtons(Link &link);
// Back to disconnected and idle after a failure.
void ResetToIdle(Link &link);
