#pragma once

#include "face/Messages.h"
#include "protocol/Outcome.h"

class Face;
struct ToolWindow;

// What the window's events run, on a face (face/Face.h). Every routine runs
// on the GUI thread; its waits handle the window's events meanwhile.

// The window exists: the port list is filled, its first port chosen, the
// line settings given; the port stays closed.
void OnMainWindowCreated(Face &face);
// Rebuilds PortCombo from the ports present now and selects the first; the
// port in use keeps its number.
void RefreshPortList(Face &face);
// Item-selected handler of PortCombo: stores the chosen port; reopens at once
// while connected.
void OnPortSelected(Face &face);

// Click handler of ConnButton: connects when disconnected, else sends the
// device back to working mode and drops the connection.
Outcome ToggleConnection(Face &face);
// Connects first when not connected: Done when the tool is connected.
Outcome EnsureConnected(Face &face);
// "CONN" and seven blanks on ConnButton and the buttons disabled, the port
// opened, the handshake with its own bracket of the buttons; "    " on
// ConnButton once connected. Else the connection is dropped, the message
// shown and the window idle again. ReopenFailed while connected: the port
// could not be opened again for the configuration read, which the
// connection does not need.
Outcome Connect(Face &face);

// The click handlers of READ, SET and SEND. Each connects first when needed
// and returns the connection's outcome when that failed, else its own, with
// its busy caption on its button and the buttons disabled meanwhile. READ
// leaves the configuration it read on the link.
Outcome OnReadClicked(Face &face);
Outcome OnSetClicked(Face &face);
// Done once the line went out (or there was none to send); what the device
// answers comes later, through the framer.
Outcome OnSendClicked(Face &face);

// ConnButton, SendButton, SetButton, ReadButton disabled, or enabled, in this
// order.
void DisableButtons(const ToolWindow &view);
void EnableButtons(const ToolWindow &view);
// Back to disconnected and idle after a failure: the connection dropped, the
// idle captions, the buttons enabled.
void ResetToIdle(Face &face);

// The message for how an operation ended, in the information box; nothing
// when there is none or the window is closing.
void ShowMessage(Face &face, Operation operation, Outcome outcome);
// A message from outside the operations (the trace stopped): in the
// information box at once when no routine runs, else as soon as the last one
// has ended, so that a box never holds an exchange up. Nothing once the
// window is closing.
void ShowWhenIdle(Face &face, const Text &message);
void ShowWaitingMessages(Face &face);
