/*
 * Drives the main window, its Face and its Link against a FakeDeviceTree and a TempPortFolder. It
 * checks what OnMainWindowCreated puts in the port list and the serial settings, how the list
 * refreshes when its popup opens, and how closing unwinds a waiting operation. The Program tests
 * run the whole program, either in-process through RunProgram and closed by a timer, or as a child
 * process with the display variables removed. The fixture's members are built in declaration
 * order, so the folder and tree exist before PortDirectory takes their paths, and the window
 * exists before Face takes its view.
 */
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "host/Delay.h"
#include "app/QtText.h"
#include "host/ports/PortDirectory.h"
#include "face/Face.h"
#include "face/Operations.h"
#include "protocol/Link.h"
#include "FindControl.h"
#include "FakeDeviceTree.h"
#include "TempPortFolder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The window and its link on a device tree of the test's own: the port list
// sees exactly what the tree holds.
class Startup : public ::testing::Test
{
protected:
    // Plugging order does not set list order: the first test plugs ttyUSB1 before ttyUSB0 and
    // still expects the ttyUSB0 port as the first item.
    void Plug(const std::string &name, const Text &product, const Text &serial, const std::string &socket)
    {
        UsbAttributes usb;
        usb.Product = product;
        usb.Manufacturer = "Maker";
        usb.SerialNumber = serial;
        tree.AddUsbSerial(name, usb, socket, tree.Node(name));
    }

    TempPortFolder folder;
    FakeDeviceTree tree;
    PortDirectory ports{tree.Paths()};
    // Receives the texts the window is given to show; the closing test expects none after the
    // window has closed.
    std::vector<Text> messages;
    MainWindow window{[this](const Text &text) { messages.push_back(text); }};
    Link link{ports};
    Face face{window.View(), link, ports};
    // Looked up once, by object name, when the fixture is built; the window member lives as long
    // as the fixture.
    ComboBox *portCombo = Find<ComboBox>(window, "PortCombo");
};

} // namespace

TEST_F(Startup, CreatedFillsThePortListAndTakesTheFirstPortClosed)
{
    Plug("ttyUSB1", "Second", "S2", "usb1/1-2");
    Plug("ttyUSB0", "First", "S1", "usb1/1-1");
    // Set to 1 beforehand, so the later expectation of 0 shows that OnMainWindowCreated clears it
    // rather than merely leaving it alone.
    link.LinkOpen = 1;

    OnMainWindowCreated(face);

    EXPECT_EQ(Items(portCombo), (std::vector<Text>{"COM1", "COM2"}));
    EXPECT_EQ(portCombo->Selection(), 0);
    // The first item, COM1, is selected and its number becomes the link's port, with 9600 baud, 8
    // data bits, parity 0 and 1 stop bit.
    EXPECT_EQ(link.SerialPort.PortNumber(), 1);
    EXPECT_EQ(link.SerialPort.Settings().BaudRate, 9600);
    EXPECT_EQ(link.SerialPort.Settings().DataBits, 8);
    EXPECT_EQ(link.SerialPort.Settings().Parity, 0);
    EXPECT_EQ(link.SerialPort.Settings().StopBits, 1);
    EXPECT_EQ(link.LinkOpen, 0);
    EXPECT_FALSE(link.SerialPort.IsOpen());

    // The description, maker, serial number and device tell ports apart.
    const QString tip = portCombo->itemData(0, Qt::ToolTipRole).toString();
    for (const char *part : {"First (COM1)", "Maker", "S1", "ttyUSB0"})
        EXPECT_TRUE(tip.contains(QLatin1String(part))) << tip.toStdString();
}

TEST_F(Startup, CreatedWithoutAnyPortUsesCom1)
{
    OnMainWindowCreated(face);
    EXPECT_EQ(portCombo->count(), 0);
    EXPECT_EQ(portCombo->Selection(), -1);
    EXPECT_EQ(link.SerialPort.PortNumber(), 1); // the -1 of an empty list is stored as 1
}

TEST_F(Startup, OpeningTheListRefreshesItAndDismissingChoosesNothing)
{
    Plug("ttyUSB0", "First", "S1", "usb1/1-1");
    // Only the tests that act through the popup or through keys call WireTo before startup.
    window.WireTo(face);
    OnMainWindowCreated(face);
    window.show();

    // A port folder link comes first, by its number.
    folder.Link(7, tree.Node("linked"));
    portCombo->showPopup();
    EXPECT_EQ(Items(portCombo), (std::vector<Text>{"COM7", "COM1"}));
    // Escape dismisses the popup: the shown item is now COM7 at index 0, yet the link's port stays
    // 1, so refreshing alone does not choose a port.
    QTest::keyClick(portCombo->view(), Qt::Key_Escape);
    // Lets the popup's closing events run before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(portCombo->ItemText(portCombo->Selection()), Text("COM7"));
    EXPECT_EQ(link.SerialPort.PortNumber(), 1);

    // Unplugged, the first port goes from the list; its number stays its own.
    tree.Remove("ttyUSB0");
    // The replacement device has a new serial number and socket, so it gets the next number, COM2,
    // instead of taking COM1 back.
    Plug("ttyUSB0", "Other", "S9", "usb1/1-3");
    portCombo->showPopup();
    // Showing and hiding the popup at once is enough to refresh the list.
    portCombo->hidePopup();
    EXPECT_EQ(Items(portCombo), (std::vector<Text>{"COM7", "COM2"}));
}

TEST_F(Startup, ClosingTheWindowUnwindsWhatIsStillRunning)
{
    window.WireTo(face);
    OnMainWindowCreated(face);
    window.show();

    // Escape pressed in an edit box, not on the window itself, still closes the window and sets
    // the link's Closing flag.
    QTest::keyClick(Find<EditBox>(window, "SendTextEdit"), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(link.Closing);

    // An operation that was waiting finds its waits over and no box to show.
    const auto start = std::chrono::steady_clock::now();
    // Asks for 10000 ms but must return within 5 s, because the link is closing.
    Wait(link, 10000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // After the close, ShowInfo reaches neither a box nor the messages sink.
    window.ShowInfo("Connection failed!");
    EXPECT_TRUE(messages.empty());
    // Controls stay usable until the window goes at the end of the program.
    face.View.ReceiveTextEdit->SetContent("late");
    EXPECT_EQ(Find<EditBox>(window, "ReceiveTextEdit")->Content(), Text("late"));
}

// Runs the real program loop in-process; once the window is visible, the timer checks its 590 by
// 588 frame, its centring on the screen and its first port, then presses Escape.
TEST(Program, ClosingTheWindowEndsItWithStatusZero)
{
    TempPortFolder folder;
    FakeDeviceTree tree;
    UsbAttributes usb;
    usb.SerialNumber = "P";
    tree.AddUsbSerial("ttyUSB0", usb, "usb1/1-1", tree.Node("ttyUSB0"));
    PortDirectory ports(tree.Paths());
    bool seen = false;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<MainWindow *>(top);
            // Top-level widgets include hidden ones and other kinds, so only a visible MainWindow
            // counts.
            if (!window || !window->isVisible())
                continue;
            seen = true;
            EXPECT_EQ(window->frameGeometry().size(), QSize(590, 588));
            EXPECT_EQ(window->frameGeometry().center(), window->screen()->availableGeometry().center());
            EXPECT_EQ(Find<ComboBox>(*window, "PortCombo")->ItemText(0), Text("COM1"));
            QTest::keyClick(Find<EditBox>(*window, "ReceiveTextEdit"), Qt::Key_Escape);
        }
    });
    closer.start();
    // Should the window never close, end the loop so that the test fails.
    QTimer::singleShot(30000, [] { QCoreApplication::exit(7); });

    // A normal close returns 0; the 30 s fallback exits with 7, which fails this expectation.
    EXPECT_EQ(RunProgram(ports), 0);
    EXPECT_TRUE(seen);
}

TEST(Program, WithoutADisplaySaysHowToRunIt)
{
    // Starts the built program with every display variable removed, so no platform can start; the
    // program must exit normally with code 1 and mention xvfb-run on standard error.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TQ5520_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(said.contains(QLatin1String("xvfb-run"))) << said.toStdString();
}

// --help and --version answer on the standard output and end, with no
// window and no display needed.
TEST(Program, HelpAndVersionNeedNoDisplay)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    // Each case runs in a process of its own; both help spellings give the same usage line, and
    // the version line is built from the compile-time version macro.
    const struct
    {
        QString argument;
        QString starts;
    } cases[] = {
        {QStringLiteral("--help"), QStringLiteral("Usage: tq5520 [--trace FILE]\n")},
        {QStringLiteral("-h"), QStringLiteral("Usage: tq5520 [--trace FILE]\n")},
        {QStringLiteral("--version"), QStringLiteral("tq5520 " TQ5520_VERSION "\n")},
    };
    for (const auto &c : cases) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TQ5520_PROGRAM), {c.argument});
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), 0) << c.argument.toStdString();
        const QString said = QString::fromLocal8Bit(program.readAllStandardOutput());
        EXPECT_TRUE(said.startsWith(c.starts)) << said.toStdString();
        // Nothing may appear on standard error on these paths.
        EXPECT_TRUE(program.readAllStandardError().isEmpty());
    }
}
