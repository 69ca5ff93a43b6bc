#include "app/MainWindow.h"
#include "app/Startup.h"
#include "host/ports/PortDirectory.h"
#include "sim/Simulator.h"
#include "FindControl.h"
#include "FakeDeviceTree.h"
#include "TempPortFolder.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

MainWindow *TheWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<MainWindow *>(widget))
            return window;
    }
    return nullptr;
}

// The whole program, with real information boxes: closing the window while
// READ waits for a silent device ends everything, sends nothing more and
// shows no box.
TEST(Shutdown, ClosingTheWindowDuringAReadEndsTheProgramQuietly)
{
    TempPortFolder folder;
    FakeDeviceTree tree; // no system ports: the simulator's is the first
    PortDirectory ports(tree.Paths());
    Simulator sim;
    sim.SetConnectWindow(false);
    sim.SetPaced(false);
    ASSERT_TRUE(sim.Start()) << sim.Error();
    sim.SetMisbehaviour(Misbehaviour::Silent);

    QStringList boxesShown;
    QTimer boxWatch;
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

    // Close once the handshake's first command has reached the device.
    size_t linesAtClose = 0;
    bool closed = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        MainWindow *window = TheWindow();
        if (closed || window == nullptr || sim.Lines().empty())
            return;
        closed = true;
        linesAtClose = sim.Lines().size();
        window->close();
    });
    closer.start(5);
    QTimer::singleShot(0, [] { Find<Button>(*TheWindow(), "ReadButton")->click(); });
    QTimer::singleShot(60000, [] { QCoreApplication::exit(7); }); // a hang fails, it does not block

    const auto start = std::chrono::steady_clock::now();
    const int status = RunProgram(ports);

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(closed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(linesAtClose, 1u);
    EXPECT_EQ(sim.Lines().size(), linesAtClose);
    EXPECT_TRUE(boxesShown.isEmpty()) << boxesShown.join("|").toStdString();
}

} // namespace
