#include "BenchWindow.h"

#include "Bench.h"
#include "app/Controls.h"
#include "app/Startup.h"
#include "face/Operations.h"

#include <QCoreApplication>
#include <QTimer>

BenchWindow::BenchWindow()
{
    window.WireTo(face);
    OnMainWindowCreated(face);
    window.ShowCentred();
    HandleEventsUntil([] { return false; }, std::chrono::milliseconds(200));
}

BenchWindow::~BenchWindow()
{
    link.SerialPort.Close();
}

bool HandleEventsUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    // The timer only wakes the wait when nothing else does.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(timeout);
    while (!done()) {
        if (!deadline.isActive())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void ConnectOrFail(BenchWindow &bench)
{
    Find<Button>(bench.window, "ConnButton")->click();
    if (bench.link.LinkOpen != 1 || !bench.messages.empty())
        Fail("the tool did not connect to the simulator");
}
