#pragma once

#include <string>
#include <vector>

// What tq5520ctl's start needs of the platform.

// False, with why, on a system too old for the program: on Windows one
// older than Windows 10 version 1607.
bool SystemRecentEnough(std::string &why);

// The arguments in UTF-8, the program's name first. On Windows the console
// is also set to show UTF-8 until the program ends, and the output is
// written as it is, without turning LF into CR LF.
std::vector<std::string> ProgramArguments(int argc, char **argv);

// Gives the console back as the program found it: its code pages belong to
// the whole console (on a Chinese Windows cmd is in 936), not to the
// program. Runs at exit; call it before ending the process any other way.
void RestoreConsole();

// Says once on stderr what the port list leaves out and why: on POSIX a
// port folder that is not used; nothing on Windows.
void TellWhatThePortListLeavesOut();
