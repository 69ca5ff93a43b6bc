#include "win/Startup.h"

#include "face/Face.h"
#include "face/Operations.h"
#include "face/Routines.h"
#include "host/WindowsVersion.h"
#include "host/ports/PortDirectory.h"
#include "protocol/Link.h"
#include "win/MessageEvents.h"
#include "win/Window.h"

#include <commctrl.h>

#include <string>

int ProgramStart()
{
    if (!RunsOnRecentEnoughWindows()) {
        const std::string text = OldWindowsMessage;
        MessageBoxW(nullptr, std::wstring(text.begin(), text.end()).c_str(), L"Info: ", MB_OK | MB_TASKMODAL);
        return 1;
    }
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    PortDirectory ports;
    return RunProgram(ports);
}

int RunProgram(PortDirectory &ports)
{
    // Every wait of the thread, the loop's included, dispatches the window's
    // messages, which bring what the port's reader hands over.
    MessageEvents events;
    {
        Win32Window window;
        Link link(ports);
        Face face(window.View(), link, ports);
        window.WireTo(face);
        OnMainWindowCreated(face);
        window.ShowCentred();
        while (!window.Closed())
            events.HandleEventsUntil(EventSource::Clock::now() + std::chrono::hours(1));
        OnMainWindowClosing(face);
    }
    return 0;
}
