/*
 * Windows entry point: all of start-up runs in ProgramStart, whose result becomes the exit code.
 */
#include "win/Startup.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return ProgramStart();
}
