#include "app/Startup.h"

#include "app/FontWarmUp.h"
#include "app/MainWindow.h"
#include "app/QtEvents.h"
#include "face/Face.h"
#include "face/Operations.h"
#include "face/Routines.h"
#include "face/WindowTrace.h"
#include "host/ports/PortDirectory.h"
#include "protocol/Link.h"

#include <QApplication>
#include <QStringList>

int ProgramStart(int argc, char **argv)
{
    std::thread fonts = WarmUpFonts();
    QApplication application(argc, argv);
    QtEvents events;
    fonts.join();
    // Qt has taken its own arguments out.
    std::vector<std::string> arguments;
    for (const QString &argument : QApplication::arguments().mid(1))
        arguments.push_back(argument.toStdString());
    PortDirectory ports;
    return RunProgram(ports, ParseWindowOptions(arguments));
}

int RunProgram(PortDirectory &ports, const WindowOptions &options)
{
    // Not deleted on close: an operation that unwinds after the close may
    // still touch the controls, so the window lives until the loop has ended.
    MainWindow window;
    Link link(ports);
    Face face(window.View(), link, ports);
    window.WireTo(face);
    OnMainWindowCreated(face);
    window.ShowCentred();
    const WindowTrace trace(face, options);
    const int status = QApplication::exec();
    // Also when the loop ended some other way: nothing runs on past here.
    OnMainWindowClosing(face);
    return status;
}
