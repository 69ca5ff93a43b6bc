/*
 * Looks up the user32 DPI functions by name on their first call and keeps them in statics,
 * answering 96 where a function is absent.
 */
#include "win/Dpi.h"

namespace {

template <typename Function>
Function User32(const char *name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

} // namespace

UINT DpiForSystem()
{
    static const auto call = User32<UINT(WINAPI *)()>("GetDpiForSystem");
    return call != nullptr ? call() : 96;
}

UINT DpiForWindow(HWND window)
{
    static const auto call = User32<UINT(WINAPI *)(HWND)>("GetDpiForWindow");
    return call != nullptr ? call(window) : 96;
}
