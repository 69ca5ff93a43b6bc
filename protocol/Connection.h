#pragma once

class Link;

// Click handler of ConnButton: connects when disconnected, else sends the
// device back to working mode and disconnects.
void ToggleConnection(Link &link);
// Connects first when not connected; the caller looks at LinkOpen itself.
void EnsureConnected(Link &link);
void Connect(Link &link);
// Setting mode, version, configuration: 0 done, 1 refused, 2 no answer.
int Handshake(Link &link);
// The setting-mode command, offered again while link.OfferSettingUntil has
// not passed and the device stays silent: 0, 1 or 2 as Handshake.
int EnterSettingMode(Link &link);
void Disconnect(Link &link);
void DisableButtons(Link &link);
void EnableButtons(Link &link);
// Back to disconnected and idle after a failure.
void ResetToIdle(Link &link);
