#include "app/Startup.h"

#include "app/FontWarmUp.h"
#include "app/MainWindow.h"
#include "app/QtEvents.h"
#include "face/Face.h"
#include "face/Operations.h"
#include "face/Routines.h"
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
    Link link(ports);
    Face face(window.View(), link, ports);
    window.WireTo(face);
    OnMainWindowCreated(face);
    window.ShowCentred();
    const int status = QApplication::exec();
    // Also when the loop ended some other way: nothing runs on past here.
    OnMainWindowClosing(face);
    return status;
}
