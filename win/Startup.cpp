#include "win/Startup.h"

#include "host/ports/PortDirectory.h"
#include "protocol/Link.h"
#include "win/MessageEvents.h"
#include "win/Window.h"

#include <commctrl.h>

int ProgramStart()
{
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
        Link link(window.View(), ports);
        window.WireTo(link, ports);
        OnMainWindowCreated(window, link, ports);
        window.ShowCentred();
        while (!window.Closed())
            events.HandleEventsUntil(EventSource::Clock::now() + std::chrono::hours(1));
        BeginClosing(link);
    }
    return 0;
}

void OnMainWindowCreated(Win32Window &window, Link &link, PortDirectory &ports)
{
    window.RefreshPortList(ports);
    ComboControl &portCombo = *link.Window.PortCombo;
    portCombo.SetSelection(0);
    link.SerialPort.SetPortNumber(portCombo.ItemValue(portCombo.Selection()));

    SetLineSettings(link);

    link.LinkOpen = false;
}
