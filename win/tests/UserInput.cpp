/*
 * Builds SendInput arrays for key presses and mouse clicks. Focus and active window are read
 * through GetGUIThreadInfo for the thread that owns a window.
 */
#include "UserInput.h"

#include <vector>

namespace {

INPUT KeyInput(WORD key, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    // The scan code is filled in as well, for handlers that read it instead of the virtual key.
    input.ki.wScan = WORD(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

INPUT MouseInput(DWORD flags, LONG x = 0, LONG y = 0)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = x;
    input.mi.dy = y;
    input.mi.dwFlags = flags;
    return input;
}

void Send(std::vector<INPUT> inputs)
{
    SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
}

GUITHREADINFO ThreadInfoOf(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // GetGUIThreadInfo takes a thread id, so this passes the id of the thread that owns the
    // window.
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info;
}

} // namespace

void PressKey(WORD key, std::initializer_list<WORD> held)
{
    std::vector<INPUT> inputs;
    for (const WORD modifier : held)
        inputs.push_back(KeyInput(modifier, false));
    inputs.push_back(KeyInput(key, false));
    inputs.push_back(KeyInput(key, true));
    // Modifiers are released in reverse order. For example, {VK_CONTROL, VK_SHIFT} sends Ctrl
    // down, Shift down, key down, key up, Shift up, Ctrl up.
    for (auto it = held.end(); it != held.begin();)
        inputs.push_back(KeyInput(*--it, true));
    Send(inputs);
}

void ClickOn(HWND target)
{
    RECT place;
    GetWindowRect(target, &place);
    // Absolute mouse places run from 0 to 65535 across the primary screen.
    const LONG x = MulDiv((place.left + place.right) / 2, 65536, GetSystemMetrics(SM_CXSCREEN));
    // For example, a centre at x 960 on a screen 1920 wide gives 960 * 65536 / 1920 = 32768.
    const LONG y = MulDiv((place.top + place.bottom) / 2, 65536, GetSystemMetrics(SM_CYSCREEN));
    Send({MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, x, y), MouseInput(MOUSEEVENTF_LEFTDOWN),
          MouseInput(MOUSEEVENTF_LEFTUP)});
}

HWND FocusOf(HWND window)
{
    return ThreadInfoOf(window).hwndFocus;
}

HWND ActiveOf(HWND window)
{
    return ThreadInfoOf(window).hwndActive;
}
