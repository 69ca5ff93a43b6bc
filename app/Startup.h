#pragma once

#include "face/WindowOptions.h"

class PortDirectory;

// The program: window, event loop, exit status 0.
int ProgramStart(int argc, char **argv);

// What ProgramStart does once the window toolkit is up, with the ports and
// options it is given: the window, its link to the device and the link's
// trace, the event loop. Returns what the
// loop ended with: 0 once the last window has closed.
int RunProgram(PortDirectory &ports, const WindowOptions &options = {});
