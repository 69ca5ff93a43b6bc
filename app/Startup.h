#pragma once

class PortDirectory;

// The program: window, event loop, exit status 0.
int ProgramStart(int argc, char **argv);

// What ProgramStart does once the window toolkit is up, with the ports it is
// given: the window, its link to the device, the event loop. Returns what the
// loop ended with: 0 once the last window has closed.
int RunProgram(PortDirectory &ports);
