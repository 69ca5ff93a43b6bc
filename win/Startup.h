#pragma once

#include "face/WindowOptions.h"

class PortDirectory;

// The program: common controls, the window, its link to the device, the
// message loop. Returns 0 once the window has closed.
int ProgramStart();

// What ProgramStart does once the controls are registered, with the ports
// and options it is given.
int RunProgram(PortDirectory &ports, const WindowOptions &options = {});
