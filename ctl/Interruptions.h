#pragma once

#include "host/WaitHandle.h"

// The signals that end tq5520ctl: SIGINT, SIGTERM, SIGHUP and SIGQUIT (which
// would otherwise end it with a core dump). One ignored at
// start stays ignored (nohup tq5520ctl ... & over SSH must outlive the
// hang-up). SIGPIPE is ignored: a pipe to a log that closes must not end the
// program before the device is back in working mode; a failed write is
// reported afterwards.
//
// Until DeferInterruptions() a signal ends the program at once with 128 and
// its number: nothing has been sent yet, and the program may be blocked
// outside its event loop (reading --from from a FIFO or a terminal). From then
// on the handle returned is signalled, for the event loop to act on, and
// TakeInterruption gives the signal's number. Returns -1 when the handle
// cannot be made.
//
// On Windows the console's events stand for the signals: Ctrl-C for SIGINT,
// Ctrl-Break for SIGTERM, and closing the console (or logging off, shutting
// down) for a hang-up (1); for those the console waits until
// FinishInterruptions, as long as Windows lets it. Log-off and shutdown come
// to a hidden window (ctl/SessionEndWin32.h) once DeferInterruptions has
// been called.
WaitHandle InstallInterruptions();
void DeferInterruptions();
// The first signal not taken yet; 0 for none.
int TakeInterruption();
// The device is back in working mode: the program may end.
void FinishInterruptions();

// A device entered setting mode (true) or left it (false), from any thread.
// While one is in it, Windows' shutdown and log-off show why the program
// holds them up; nothing on POSIX.
void DeviceInSettingMode(bool entered);
