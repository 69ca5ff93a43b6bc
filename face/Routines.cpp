/*
 * Dispatches a layout routine to its handler while counting nesting, so messages queued by
 * ShowWhenIdle wait for the outermost routine to end.
 */
#include "face/Routines.h"

#include "face/Clamp.h"
#include "face/Face.h"
#include "face/Operations.h"
#include "protocol/Link.h"

void Run(Routine routine, Face &face)
{
    // Counted before the call, because a wait inside the routine can start a nested Run, and that
    // Run must not flush the queue.
    ++face.RoutinesRunning;
    switch (routine) {
    case Routine::None: break;
    case Routine::RefreshPortList: RefreshPortList(face); break;
    case Routine::OnPortSelected: OnPortSelected(face); break;
    case Routine::ToggleConnection: ToggleConnection(face); break;
    case Routine::OnReadClicked: OnReadClicked(face); break;
    case Routine::OnSetClicked: OnSetClicked(face); break;
    case Routine::OnSendClicked: OnSendClicked(face); break;
    case Routine::OnIntervalChanged: OnIntervalChanged(face.View); break;
    case Routine::OnTimeoutChanged: OnTimeoutChanged(face.View); break;
    }
    // A message that came meanwhile waited for this.
    if (--face.RoutinesRunning == 0)
        ShowWaitingMessages(face);
}

void OnMainWindowClosing(Face &face)
{
    BeginClosing(face.DeviceLink);
}
