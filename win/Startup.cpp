/*
 * Starts the program: checks the Windows version, registers the standard common controls, reads
 * the command-line options, then either shows help or version in a box or runs the window.
 * RunProgram makes the message-based event source before the inner scope, so it outlives the
 * window, link and face made there, and loops on it until the window closes.
 */
#include "win/Startup.h"

#include "face/Face.h"
#include "face/Operations.h"
#include "face/Routines.h"
#include "face/WindowTrace.h"
#include "host/WindowsVersion.h"
#include "host/ports/PortDirectory.h"
#include "host/Utf8.h"
#include "protocol/Link.h"
#include "win/MessageEvents.h"
#include "win/Window.h"

#include <commctrl.h>
#include <shellapi.h>

namespace {

// The arguments after the program's name, in UTF-8.
std::vector<std::string> Arguments()
{
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // Index 0 is the program's own name; a failed split yields null and so no arguments.
    for (int i = 1; wide != nullptr && i < count; ++i)
        arguments.push_back(Utf16ToUtf8(std::u16string(wide[i], wide[i] + wcslen(wide[i]))));
    LocalFree(wide);
    return arguments;
}

// A program without a console says it in a box.
void SayInBox(const std::string &text)
{
    const std::u16string wide = Utf8ToUtf16(text);
    MessageBoxW(nullptr, std::wstring(wide.begin(), wide.end()).c_str(), L"Info: ", MB_OK | MB_TASKMODAL);
}

} // namespace

#include <string>

int ProgramStart()
{
    if (!RunsOnRecentEnoughWindows()) {
        SayInBox(OldWindowsMessage);
        return 1;
    }
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    const WindowOptions options = ParseWindowOptions(Arguments());
    if (options.Help || options.Version) {
        SayInBox(options.Help ? WindowUsage() : WindowVersion());
        return 0;
    }
    PortDirectory ports;
    return RunProgram(ports, options);
}

int RunProgram(PortDirectory &ports, const WindowOptions &options)
{
    // Every wait of the thread, the loop's included, dispatches the window's
    // messages, which bring what the port's reader hands over.
    MessageEvents events;
    {
        Win32Window window;
        Link link(ports);
        Face face(window.View(), link, ports);
        // The face is made on the window's view first, then wired back so the window's events run
        // routines on it.
        window.WireTo(face);
        OnMainWindowCreated(face);
        window.ShowCentred();
        const WindowTrace trace(face, options);
        // Each pass waits at most an hour, after which the closed state is checked again.
        while (!window.Closed())
            events.HandleEventsUntil(EventSource::Clock::now() + std::chrono::hours(1));
        OnMainWindowClosing(face);
    }
    return 0;
}
