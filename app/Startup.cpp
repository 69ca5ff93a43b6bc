#include "app/Startup.h"

#include "app/FontWarmUp.h"
#include "app/MainWindow.h"
#include "app/QtEvents.h"
#include "host/ports/PortDirectory.h"
#include "protocol/Link.h"

#include <QApplication>

int ProgramStart(int argc, char **argv)
{
    std::thread fonts = WarmUpFonts();
    QApplication application(argc, argv);
    QtEvents events;
    fonts.join();
    PortDirectory ports;
    return RunProgram(ports);
}

int RunProgram(PortDirectory &ports)
{
    // Not deleted on close: an operation that unwinds after the close may
    // still touch the controls, so the window lives until the loop has ended.
    MainWindow window;
    Link link(window.View(), ports);
    window.WireTo(link, ports);
    OnMainWindowCreated(window, link, ports);
    window.ShowCentred();
    const int status = QApplication::exec();
    // Also when the loop ended some other way: nothing runs on past here.
    BeginClosing(link);
    return status;
}

void OnMainWindowCreated(MainWindow &window, Link &link, PortDirectory &ports)
{
    window.RefreshPortList(ports);
    ComboControl &portCombo = *link.Window.PortCombo;
    portCombo.SetSelection(0);
    link.SerialPort.SetPortNumber(portCombo.ItemValue(portCombo.Selection()));

    SetLineSettings(link);

    link.LinkOpen = false;
}
