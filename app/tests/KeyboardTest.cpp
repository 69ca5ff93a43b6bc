// The window against the simulated device as a person uses it, with the
// real keyboard and mouse of an X server (xdotool): the keyboard after each
// click, Escape during a wait, the window after a box. The person acts on a
// thread of the test's own while this thread handles the window's events.

#include "app/Controls.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "face/Face.h"
#include "face/Operations.h"
#include "host/ports/PortDirectory.h"
#include "protocol/Commands.h"
#include "protocol/Link.h"
#include "sim/Simulator.h"
#include "FakeDeviceTree.h"
#include "FindControl.h"
#include "KeyboardSteps.h"
#include "TempPortFolder.h"
#include "TraceLines.h"
#include "UserInput.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

namespace {

class KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server (ctest runs it under xvfb-run)";
        sim.SetConnectWindow(false);
        sim.SetPaced(false);
        ASSERT_TRUE(sim.Start()) << sim.Error();
    }

    void TearDown() override
    {
        face.reset();
        link.reset();
        window.reset();
    }

    // The window on the simulator's port, the only one there is, shown and
    // active. Messages go to boxes when asked, as in the program.
    void Open(bool realBoxes = false)
    {
        if (realBoxes)
            window = std::make_unique<MainWindow>();
        else
            window = std::make_unique<MainWindow>([this](const Text &text) { messages.push_back(text); });
        link = std::make_unique<Link>(ports);
        face = std::make_unique<Face>(window->View(), *link, ports);
        window->WireTo(*face);
        OnMainWindowCreated(*face);
        window->ShowCentred();
        window->activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow(); }));
    }

    QWidget *Control(const char *name) { return Find<QWidget>(*window, name); }

    // Where the user clicks on a control.
    QPoint Middle(const char *name)
    {
        QWidget *control = Control(name);
        return control->mapToGlobal(control->rect().center());
    }

    // Runs what the person does until it has done, handling the window's
    // events meanwhile.
    static void AsTheUser(const std::function<void()> &act)
    {
        std::atomic<bool> done{false};
        std::thread user([&] {
            act();
            done = true;
        });
        WaitUntil([&] { return done.load(); }, std::chrono::minutes(3));
        user.join();
    }

    TempPortFolder folder;
    FakeDeviceTree tree; // no system ports: the simulator's is the first
    PortDirectory ports{tree.Paths()};
    Simulator sim;
    std::vector<Text> messages;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<Link> link;
    std::unique_ptr<Face> face;
};

QMessageBox *ShownBox()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    return box != nullptr && box->isVisible() ? box : nullptr;
}

} // namespace

// Each button pressed with the mouse, then with Space, then with Enter: the
// focus waits on another control while the button is disabled, and is back
// on the button when the operation is over, so that the keys go on working.
TEST_F(KeyboardTest, TheKeyboardWorksAfterEveryOperation)
{
    Open();
    Find<EditBox>(*window, "SendTextEdit")->setText("+++@@@AAA=Ver");
    std::vector<KeyboardStep> seen;
    const char *const buttons[] = {"ConnButton", "ReadButton", "SetButton", "SendButton"};
    // The operation is over once all four are enabled again.
    const auto allEnabled = [&] {
        return OnGui([&] {
            return std::all_of(std::begin(buttons), std::end(buttons), [&](const char *b) { return Control(b)->isEnabled(); });
        });
    };
    AsTheUser([&] {
        for (const char *name : buttons) {
            QWidget *button = OnGui([&] { return Control(name); });
            const QPoint middle = OnGui([&] { return Middle(name); });
            const std::pair<const char *, std::function<void()>> presses[] = {
                {"click", [middle] { ClickAt(middle); }},
                {"Space", [] { PressKey("space"); }},
                {"Enter", [] { PressKey("Return"); }},
            };
            for (const auto &[how, press] : presses) {
                KeyboardStep step;
                step.step = std::string(name) + " by " + how;
                press();
                step.disabled = SeeWithin([&] { return OnGui([&] { return !button->isEnabled(); }); });
                step.focusOnEnabledControl = OnGui([&] {
                    const QWidget *focus = QApplication::focusWidget();
                    return focus != nullptr && focus != button && focus->isEnabled();
                });
                step.enabledAgain = SeeWithin(allEnabled);
                step.focusBack = SeeWithin([&] { return OnGui([&] { return QApplication::focusWidget() == button; }); },
                                           std::chrono::seconds(10));
                seen.push_back(step);
                if (!step.focusBack)
                    return;
            }
        }
    });
    ExpectEveryStepWhole(seen);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(link->LinkOpen); // CONN three times: connected
}

// Escape while READ waits for a device that says nothing: the window closes
// at once, as its close box would.
TEST_F(KeyboardTest, SilentDeviceEscapeDuringAWaitClosesTheWindow)
{
    sim.SetMisbehaviour(Misbehaviour::Silent);
    Open();
    bool closedByEscape = false;
    AsTheUser([&] {
        ClickAt(OnGui([&] { return Middle("ReadButton"); }));
        QWidget *read = OnGui([&] { return Control("ReadButton"); });
        if (!SeeWithin([&] { return OnGui([&] { return !read->isEnabled(); }); }))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // well inside the wait
        PressKey("Escape");
        closedByEscape = SeeWithin([&] { return OnGui([&] { return !window->isVisible(); }); });
    });
    EXPECT_TRUE(closedByEscape);
    EXPECT_TRUE(link->Closing);
    EXPECT_TRUE(messages.empty());
}

// The box of a failed connection, closed with Enter: afterwards the window
// is active with the focus on CONN.
TEST_F(KeyboardTest, SilentDeviceAfterTheBoxTheWindowIsActiveWithItsFocus)
{
    sim.SetMisbehaviour(Misbehaviour::Silent);
    Open(/*realBoxes=*/true);
    QWidget *conn = Control("ConnButton");
    bool boxShown = false;
    bool activeWithFocus = false;
    AsTheUser([&] {
        ClickAt(OnGui([&] { return Middle("ConnButton"); }));
        boxShown = SeeWithin([] { return OnGui([] { return ShownBox() != nullptr; }); }, std::chrono::seconds(60));
        if (!boxShown)
            return;
        // The box has the keyboard: Enter presses its OK.
        SeeWithin([] { return OnGui([] { return ShownBox() && ShownBox()->isActiveWindow(); }); });
        PressKey("Return");
        activeWithFocus = SeeWithin(
            [&] { return OnGui([&] { return window->isActiveWindow() && QApplication::focusWidget() == conn; }); },
            std::chrono::seconds(5));
    });
    ASSERT_TRUE(boxShown);
    EXPECT_TRUE(activeWithFocus) << "active: " << (QApplication::activeWindow() ? "another window" : "none")
                                 << ", focus on " << (QApplication::focusWidget()
                                                          ? QApplication::focusWidget()->objectName().toStdString()
                                                          : std::string("nothing"));
    EXPECT_FALSE(link->LinkOpen);
}

// The program with --trace, as the user connects, reads and closes it with
// the mouse and the keyboard: every byte the window sent and got is in the
// trace, in order, on its port.
TEST_F(KeyboardTest, TheProgramTracesWhatTheUserDoes)
{
    QTemporaryDir folder;
    WindowOptions options;
    options.TraceFile = folder.filePath(QStringLiteral("trace.txt")).toStdString();
    const auto program = [] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<MainWindow *>(widget);
            if (window != nullptr && window->isVisible())
                return window;
        }
        return static_cast<MainWindow *>(nullptr);
    };
    const auto middle = [&](const char *name) {
        QWidget *control = Find<QWidget>(*program(), name);
        return control->mapToGlobal(control->rect().center());
    };
    const auto caption = [&](const char *name) { return Find<Button>(*program(), name)->Caption(); };
    bool closed = false;
    std::thread user([&] {
        if (!SeeWithin([&] { return OnGui([&] { return program() != nullptr; }); }))
            return;
        ClickAt(OnGui([&] { return middle("ConnButton"); }));
        if (!SeeWithin([&] { return OnGui([&] { return caption("ConnButton") == "    "; }); }))
            return;
        ClickAt(OnGui([&] { return middle("ReadButton"); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!SeeWithin([&] { return OnGui([&] { return Find<QWidget>(*program(), "ReadButton")->isEnabled(); }); }))
            return;
        PressKey("Escape");
        closed = true;
    });
    QTimer::singleShot(std::chrono::minutes(2), [] { QCoreApplication::exit(7); }); // a hang fails
    EXPECT_EQ(RunProgram(ports, options), 0);
    user.join();
    ASSERT_TRUE(closed);

    std::ifstream file(options.TraceFile);
    std::stringstream text;
    text << file.rdbuf();
    std::vector<std::string> unparsed;
    const std::vector<TracedLine> lines = ParseTrace(text.str(), unparsed);
    EXPECT_TRUE(unparsed.empty()) << unparsed.front();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().Rest.rfind("\"tq5520 ", 0), 0u);
    std::string got;
    std::string sent;
    for (const SimEvent &event : sim.Log()) {
        if (event.kind == SimEvent::Kind::Line)
            got += event.text;
        if (event.kind == SimEvent::Kind::Reply)
            sent += event.text;
    }
    const std::string port = "COM" + std::to_string(sim.PortNumber());
    EXPECT_EQ(TracedBytes(lines, "TX", port), got);
    EXPECT_EQ(TracedBytes(lines, "RX", port), sent);
    EXPECT_EQ(TracedBytes(lines, "TX"), EnterSettingCommand + VersionCommand + ReadConfigCommand + ReadConfigCommand);
}
