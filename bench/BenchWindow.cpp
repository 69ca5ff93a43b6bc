/*
 * Builds the tool's window as the program does and gives benchmarks an event-pumping wait, a
 * connect step that checks the link, and a scoped link trace. Any information box the window
 * raises lands in messages, and both ConnectOrFail and BenchTrace end the run when messages is not
 * empty.
 */
#include "BenchWindow.h"

#include "Bench.h"
#include "app/Controls.h"
#include "app/Startup.h"
#include "face/Operations.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

BenchWindow::BenchWindow()
{
    window.WireTo(face);
    OnMainWindowCreated(face);
    window.ShowCentred();
    // Since done never holds, this pumps events for the full 200 ms so that the shown window
    // settles.
    HandleEventsUntil([] { return false; }, std::chrono::milliseconds(200));
}

BenchWindow::~BenchWindow()
{
    // The port is closed here, in the destructor body, which runs before any member is destroyed.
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
        // This blocks until some event arrives; the timer's expiry is itself one, so the loop
        // cannot outlast the timeout. done() is checked first, so a condition that holds at expiry
        // still returns true.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void ConnectOrFail(BenchWindow &bench)
{
    Find<Button>(bench.window, "ConnButton")->click();
    // Any message counts, even one left from before the click.
    if (bench.link.LinkOpen != 1 || !bench.messages.empty())
        Fail("the tool did not connect to the simulator");
}

namespace {

WindowOptions TraceTo(const std::string &file)
{
    std::remove(file.c_str());
    WindowOptions options;
    options.TraceFile = file;
    return options;
}

std::string TraceFile()
{
    const char *folder = std::getenv("XDG_RUNTIME_DIR");
    return std::string(folder != nullptr && *folder != 0 ? folder : "/tmp") + "/tq5520-bench-trace.txt";
}

} // namespace

BenchTrace::BenchTrace(BenchWindow &bench)
    : m_bench(bench), m_file(TraceFile()), m_trace(bench.face, TraceTo(m_file))
{
    if (!bench.messages.empty())
        Fail("the trace could not be started: " + bench.messages.back());
}

BenchTrace::~BenchTrace()
{
    if (!m_bench.messages.empty())
        Fail("the trace stopped: " + m_bench.messages.back());
    // The file is removed only after the check passes; a failing trace leaves its file behind.
    std::remove(m_file.c_str());
}
