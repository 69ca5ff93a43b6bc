#include "ctl/Platform.h"

#include "host/Utf8.h"
#include "host/WindowsVersion.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

bool SystemRecentEnough(std::string &why)
{
    if (RunsOnRecentEnoughWindows())
        return true;
    why = OldWindowsMessage;
    return false;
}

namespace {

// The console's code pages as found; 0 when there is none to give back.
std::atomic<UINT> FoundInput{0};
std::atomic<UINT> FoundOutput{0};

} // namespace

void RestoreConsole()
{
    if (const UINT input = FoundInput.exchange(0))
        SetConsoleCP(input);
    if (const UINT output = FoundOutput.exchange(0))
        SetConsoleOutputCP(output);
}

std::vector<std::string> ProgramArguments(int argc, char **argv)
{
    FoundInput = GetConsoleCP();
    FoundOutput = GetConsoleOutputCP();
    std::atexit(RestoreConsole);
    SetConsoleOutputCP(CP_UTF8);
    // The same bytes as on Linux: a reply's own CR LF must not become
    // CR CR LF, and JSON is the same file wherever it was written.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // The ANSI arguments lose what the code page cannot say; the wide ones
    // are what was typed.
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Utf16ToUtf8(std::u16string(wide[i], wide[i] + wcslen(wide[i]))));
    LocalFree(wide);
    return arguments;
}

void TellWhatThePortListLeavesOut() {}
