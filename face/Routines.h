#pragma once

#include "layout/WindowLayout.h"

class Face;

// Runs the routine that the layout table gives a control's event
// (ControlLayout::Clicked, ContentChanged, ListOpening, ItemChosen).
void Run(Routine routine, Face &face);

// The window has begun to close (close box, system menu, Escape): an
// operation in progress unwinds, nothing more is sent, shown or published.
void OnMainWindowClosing(Face &face);
