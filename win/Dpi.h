#pragma once

#include <windows.h>

// Windows 10 1607's DPI calls, looked up when first made rather than
// imported, so that an older Windows starts the program far enough for its
// refusal (host/WindowsVersion.h). 96 where there are none.
UINT DpiForSystem();
UINT DpiForWindow(HWND window);
