#pragma once

#include <windows.h>

// Log-off and shutdown on Windows. A console program that uses user32, as
// tq5520ctl does, is not told them through its console's handler: Windows
// asks its top-level windows instead, and ends it when they have answered.
// A hidden window on a thread of its own answers for it: when the session
// ends it calls ending(CTRL_LOGOFF_EVENT or CTRL_SHUTDOWN_EVENT), the
// console handler, which returns once the device is back in working mode.
// While a device is in setting mode, Windows' shutdown screen says why the
// program holds it up (ShutdownBlockReasonCreate). Started once; nothing
// happens where the window cannot be made.
void WatchSessionEnd(PHANDLER_ROUTINE ending);
