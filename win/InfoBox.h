#pragma once

#include <string>

#include <windows.h>

// The information box: the text, caption "Info: ", OK alone, no icon, no
// owner, modal for the thread. It shows centred over the window, and once
// it has gone the window is the active one again.
void ShowInfoBox(HWND over, const std::wstring &text);
