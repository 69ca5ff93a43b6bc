#include "host/Delay.h"
#include "host/ports/PortFolder.h"
#include "PortFixture.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QFile>
#include <QEventLoop>
#include <QSerialPort>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int DevicePort = 41;
constexpr int BusyPort = 42;

// The port unit for COM41, not yet open.
class SerialPortTest : public PortFixture
{
protected:
    SerialPortTest() : PortFixture(DevicePort) {}
};

} // namespace

TEST_F(SerialPortTest, SendPutsExactlyTheBytesOnTheLineAndNothingWhenClosed)
{
    ASSERT_TRUE(port.Open());
    const Text command = "+++@@@AAA=?\r\n";
    EXPECT_TRUE(port.Send(command));
    EXPECT_EQ(device.Read(command.size() + 1, 2000), command);
    EXPECT_TRUE(port.Send(""));

    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.Send("AT\r\n"));
    EXPECT_EQ(device.Read(1, 300), "");
}

// Send returns once the bytes have had the time to go out at 9600 baud:
// ten bits a byte, so 96 bytes take 100 ms.
TEST_F(SerialPortTest, SendReturnsOnlyOnceTheBytesHaveHadTimeToGoOut)
{
    ASSERT_TRUE(port.Open());
    const Text line(94, 'x');
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(port.Send(line + "\r\n"));
    EXPECT_GE(Clock::now() - start, 100ms);
    EXPECT_EQ(device.Read(96, 2000), line + "\r\n");
}

TEST_F(SerialPortTest, EveryReceivedByteIsOneEventInOrderAndAReplyEndsOnce)
{
    ASSERT_TRUE(port.Open());
    Text all;
    for (int value = 0; value < 250; ++value)
        all.push_back(static_cast<char>(value));
    device.Write(all);
    EXPECT_TRUE(WaitUntil([&] { return !replies.empty(); }));
    EXPECT_EQ(received, all);
    EXPECT_EQ(replies, std::vector<Text>{all});

    // Also inside a loop of its own, as an information box runs one.
    received.clear();
    repliesEnd = 0;
    QEventLoop modal;
    QTimer::singleShot(20, [&] { device.Write("in the box"); });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (replies.size() >= 2)
            modal.quit();
    });
    watch.start(5);
    QTimer::singleShot(10000, &modal, &QEventLoop::quit);
    modal.exec();
    EXPECT_EQ(received, "in the box");
}

TEST_F(SerialPortTest, OpenFailsCleanly)
{
    TestPty busy(BusyPort);
    ASSERT_TRUE(busy.Ready());
    QSerialPort holder; // another program that keeps BusyPort
    holder.setPortName(QString::fromStdString(busy.SlavePath()));
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite));

    const std::string notADevice = PortFolder() + "/plain-file";
    QFile file(QString::fromStdString(notADevice));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    folder.Link(43, notADevice);

    for (int number : {900, BusyPort, 43}) {
        SerialPortUnit other(ports);
        other.SetPortNumber(number);
        EXPECT_FALSE(other.Open()) << number;
        EXPECT_FALSE(other.IsOpen()) << number;
        EXPECT_FALSE(other.Send("x")) << number;
    }
    // A second unit cannot take a port the first one has.
    ASSERT_TRUE(port.Open());
    SerialPortUnit second(ports);
    second.SetPortNumber(DevicePort);
    EXPECT_FALSE(second.Open());
    EXPECT_TRUE(port.IsOpen());
    // Opening again reopens.
    EXPECT_TRUE(port.Open());
}

TEST_F(SerialPortTest, OpenAndSendDiscardInputNobodyHasHandled)
{
    device.Write("before open");
    ASSERT_TRUE(port.Open());
    // No event is handled between these: the bytes are still undelivered.
    device.Write("stale");
    EXPECT_TRUE(port.Send("?\r\n"));
    EXPECT_EQ(device.Read(3, 2000), "?\r\n");
    device.Write("reply");
    EXPECT_TRUE(WaitUntil([&] { return !replies.empty(); }));
    EXPECT_EQ(received, "reply");
}

TEST_F(SerialPortTest, HangUpOfTheOtherSideClosesThePortAfterItsBytes)
{
    ASSERT_TRUE(port.Open());
    device.Write("par");
    // A hang-up drops what the line still holds; these have been read.
    ASSERT_TRUE(WaitUntil([&] { return received.size() >= 3; }));
    device.HangUp();
    EXPECT_TRUE(WaitUntil([&] { return !port.IsOpen() && !replies.empty(); }));
    EXPECT_EQ(replies, std::vector<Text>{"par"});
    EXPECT_FALSE(port.Send("x"));
    EXPECT_FALSE(port.Open());
}

// Bytes handed out before a close still end their reply; bytes that came
// after it never show.
TEST_F(SerialPortTest, CloseDuringAReplyDropsOnlyWhatWasNotHandedOut)
{
    ASSERT_TRUE(port.Open());
    device.Write("ABC");
    ASSERT_TRUE(WaitUntil([&] { return received.size() >= 3; }));
    port.Close();
    device.Write("DEF");
    EXPECT_TRUE(WaitUntil([&] { return !replies.empty(); }));
    Delay(300);
    EXPECT_EQ(replies, std::vector<Text>{"ABC"});
    EXPECT_EQ(received, "ABC");
}

TEST_F(SerialPortTest, SettingsAreStoredWithinTheirRanges)
{
    port.SetPortNumber(-1);
    EXPECT_EQ(port.PortNumber(), 1);
    port.SetParity(9);
    port.SetStopBits(0);
    port.SetBaudRate(-5);
    EXPECT_EQ(port.Settings().Parity, 4);
    EXPECT_EQ(port.Settings().StopBits, 1);
    EXPECT_EQ(port.Settings().BaudRate, 0);
    // One and a half stop bits: no such line on a POSIX port.
    port.SetPortNumber(DevicePort);
    port.SetBaudRate(9600);
    port.SetStopBits(2);
    EXPECT_FALSE(port.Open());
    port.SetStopBits(3);
    EXPECT_TRUE(port.Open());
}
