#pragma once

// The signals that end tq5520ctl: SIGINT, SIGTERM and SIGHUP. One ignored at
// start stays ignored (nohup tq5520ctl ... & over SSH must outlive the
// hang-up). SIGPIPE is ignored: a pipe to a log that closes must not end the
// program before the device is back in working mode; a failed write is
// reported afterwards.
//
// Until DeferInterruptions() a signal ends the program at once with 128 and
// its number: nothing has been sent yet, and the program may be blocked
// outside its event loop (reading --from from a FIFO or a terminal). From then
// on only the signal's number is written to the descriptor returned, for the
// event loop to act on. Returns -1 when the descriptor cannot be made.
int InstallInterruptions();
void DeferInterruptions();
