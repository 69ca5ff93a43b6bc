/*
 * Runs the whole program through RunProgram with real message boxes and a silent simulated device.
 * A timer records and dismisses any box that appears. A zero-delay shot, fired once the event loop
 * runs, finds the window and starts a READ, and a 700 ms shot then closes the window mid-wait.
 * Afterwards the test checks the exit status, how long unwinding took, that nothing was sent after
 * the close, and that no box appeared.
 */
#include "host/Delay.h"
#include "app/InfoBox.h"
#include "app/MainWindow.h"
#include "sim/Simulator.h"
#include "app/Startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Returns the first top-level MainWindow, or null when none exists yet.
MainWindow *TheWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<MainWindow *>(widget))
            return window;
    }
    return nullptr;
}

// The whole program, with real information boxes: closing the window while
// READ waits for a silent device ends everything at once, sends nothing
// more and shows no box.
TEST(Shutdown, ClosingTheWindowDuringAReadEndsTheProgramQuicklyAndQuietly)
{
    Simulator sim;
    sim.SetConnectWindow(false);
    ASSERT_TRUE(sim.Start()) << sim.Error();
    sim.SetMisbehaviour(Misbehaviour::Silent);

    QStringList boxesShown;
    QTimer boxWatch;
    // Every 10 ms, records each visible box's text and dismisses it, so a box can neither block
    // the run nor go unnoticed.
    QObject::connect(&boxWatch, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (box && box->isVisible()) {
                boxesShown << box->text();
                box->done(QMessageBox::Ok);
            }
        }
    });
    boxWatch.start(10);

    QElapsedTimer sinceClose;
    size_t linesAtClose = 0;
    bool readStarted = false;
    // Runs only once the program's event loop is turning, when the window exists.
    QTimer::singleShot(0, [&] {
        MainWindow *window = TheWindow();
        ASSERT_NE(window, nullptr);
        // Close while the handshake waits for its first reply.
        QTimer::singleShot(700, [&, window] {
            linesAtClose = sim.Lines().size();
            sinceClose.start();
            window->close();
        });
        // Set just before the click, proving the start-up shot ran at all.
        readStarted = true;
        window->ReadButton->click();
    });

    const int status = RunProgram();
    const qint64 unwound = sinceClose.elapsed();

    EXPECT_TRUE(readStarted);
    EXPECT_EQ(status, 0);
    EXPECT_LT(unwound, 1000);
    // At least one line went out before the close, and none after it.
    EXPECT_GE(linesAtClose, 1u);
    EXPECT_EQ(sim.Lines().size(), linesAtClose);
    EXPECT_TRUE(boxesShown.isEmpty()) << boxesShown.join("|").toStdString();

    // Resets process-wide settings the program run may have changed, so later tests in the binary
    // are unaffected.
    CutShortDelays(false);
    ResumeInfoBoxes();
}

} // namespace
