#pragma once

class Link;
class PortDirectory;
class Win32Window;

// The program: common controls, the window, its link to the device, the
// message loop. Returns 0 once the window has closed.
int ProgramStart();

// What ProgramStart does once the controls are registered, with the ports
// it is given.
int RunProgram(PortDirectory &ports);

// The window exists: the port list is filled, its first port chosen, the
// line settings given; the port stays closed.
void OnMainWindowCreated(Win32Window &window, Link &link, PortDirectory &ports);
