#pragma once

#include "host/Text.h"

class Link;

// Item-selected handler of PortCombo: store the chosen port; reopen at once
// while connected.
void OnPortSelected(Link &link);

// Drops the connection: port closed, LinkOpen 0, "CONN" on ConnButton.
void CloseLink(Link &link);

// Close, wait 200 ms, open. A failed open shows "串口CONN失败" and drops the
// connection. True when the port is open again.
bool ReopenPort(Link &link);

// Shows the command in SendTextEdit, empties ReceiveTextEdit and sends it.
// The working-mode command, sent whole, ends link.InSettingMode.
void SendCommand(Link &link, const Text &command);
