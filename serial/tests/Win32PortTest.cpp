// The Win32 port against the device simulator, which Wine maps to the COM
// port named in TQ5520_DEVICE_COM (scripts/wine-with-sim); the simulator
// answers at once (--unpaced) and at any time (--no-window). The HangUp
// tests run against a simulator that hangs up in the middle of a reply.

#include "host/Delay.h"
#include "host/ports/PortDirectory.h"
#include "serial/PortHandle.h"
#include "serial/PortReader.h"
#include "serial/SerialPortUnit.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include <windows.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const Text ReadCommand = "+++@@@AAA=?\r\n";
const Text ConfigReply = "+++@@@AAA=9600,none,9600,none,9600,none,9600,none,1000,500\r\n";

double ProcessCpuMilliseconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto value = [](FILETIME t) { return (double(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e4; };
    return value(kernel) + value(user);
}

// The unit on the simulator's port, and what it hands out.
class Win32PortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char *number = std::getenv("TQ5520_DEVICE_COM");
        ASSERT_NE(number, nullptr) << "run through scripts/wine-with-sim";
        devicePort = std::atoi(number);
        port.DataReceived.Add([this](int byte) {
            received.push_back(char(byte));
            ++events;
        });
        port.LineSilent.Add([this] {
            replies.push_back(received.substr(repliesEnd));
            repliesEnd = received.size();
        });
        port.SetPortNumber(devicePort);
    }

    int devicePort = 0;
    PortDirectory ports;
    SerialPortUnit port{ports};
    Text received;
    size_t events = 0;
    std::vector<Text> replies;
    size_t repliesEnd = 0;
};

} // namespace

// A command goes out whole, its reply comes back as one reply, a byte an
// event; and again after the port has been closed and opened.
TEST_F(Win32PortTest, ACommandsReplyIsOneReplyAlsoAfterAReopen)
{
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(port.Open()) << round;
        received.clear();
        repliesEnd = 0;
        replies.clear();
        events = 0;
        EXPECT_TRUE(port.Send(ReadCommand));
        EXPECT_TRUE(WaitUntil([&] { return !replies.empty(); })) << round;
        Delay(200);
        EXPECT_EQ(replies, std::vector<Text>{ConfigReply}) << round;
        EXPECT_EQ(events, ConfigReply.size()) << round;
        port.Close();
        EXPECT_FALSE(port.IsOpen());
        EXPECT_FALSE(port.Send(ReadCommand));
    }
}

// Send returns once the bytes have had the time to go out at 9600 baud: ten
// bits a byte, so 96 bytes take 100 ms.
TEST_F(Win32PortTest, SendReturnsOnlyOnceTheBytesHaveHadTimeToGoOut)
{
    ASSERT_TRUE(port.Open());
    const Text line(94, 'x');
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(port.Send(line + "\r\n"));
    EXPECT_GE(Clock::now() - start, 100ms);
    ASSERT_TRUE(WaitUntil([&] { return !replies.empty(); }));
    EXPECT_EQ(replies.front(), "echo: " + line + "\r\n");
}

// The port is held exclusively; a port that is not there does not open.
// Wine opens a COM port twice whatever the share mode (Windows' serial
// driver never does): there the claim on the port keeps a second connection
// off it, also while a session holds it closed between its exchanges.
TEST_F(Win32PortTest, OpenIsExclusiveAndFailsCleanly)
{
    ASSERT_TRUE(port.Open());
    SerialPortUnit second(ports);
    second.SetPortNumber(devicePort);
    EXPECT_FALSE(second.Open());
    EXPECT_FALSE(second.Send("x"));
    port.Close();
    EXPECT_TRUE(second.Open());
    second.Close();

    ASSERT_TRUE(port.Hold());
    ASSERT_TRUE(port.Open());
    port.Close();
    EXPECT_FALSE(second.Open());
    EXPECT_FALSE(second.Hold());
    EXPECT_EQ(second.Failure().problem, PortProblem::InUse);
    port.Release();
    EXPECT_TRUE(second.Open());
    second.Close();

    SerialPortUnit missing(ports);
    missing.SetPortNumber(250);
    EXPECT_FALSE(missing.Open());
    EXPECT_FALSE(missing.IsOpen());
}

// A reply still on its way when the next command is sent is not taken for
// the answer to it: Send drops what came before it.
TEST_F(Win32PortTest, SendDropsWhatCameBeforeIt)
{
    ASSERT_TRUE(port.Open());
    EXPECT_TRUE(port.Send(ReadCommand));
    EXPECT_TRUE(WaitUntil([&] { return !replies.empty(); }));
    Delay(100);
    received.clear();
    repliesEnd = 0;
    replies.clear();
    // The device answers while nobody handles events; the send comes first.
    EXPECT_TRUE(port.Send("early\r\n"));
    Sleep(300);
    EXPECT_TRUE(port.Send("late\r\n"));
    EXPECT_TRUE(WaitUntil([&] { return replies.size() >= 1 && received.find("late") != Text::npos; }));
    Delay(200);
    EXPECT_EQ(received.find("early"), Text::npos) << received;
}

// The reader waits, it does not spin: an open, idle port costs next to no
// processor time.
TEST_F(Win32PortTest, AnIdlePortCostsNoProcessorTime)
{
    ASSERT_TRUE(port.Open());
    const double cpuStart = ProcessCpuMilliseconds();
    Delay(1000);
    EXPECT_LT(ProcessCpuMilliseconds() - cpuStart, 200);
}

// The simulator hangs up in the middle of the reply (Wine's read of a
// pseudo-terminal whose other side closed fails, again and again): the port
// closes, says why, and the reader waits for nothing more.
TEST_F(Win32PortTest, HangUpMidReplyClosesThePortAndTheReaderStops)
{
    ASSERT_TRUE(port.Open());
    EXPECT_TRUE(port.Send(ReadCommand));
    ASSERT_TRUE(WaitUntil([&] { return !port.IsOpen(); }));
    EXPECT_EQ(port.Failure(), (PortFailure{PortProblem::HungUp, int(ERROR_BROKEN_PIPE)}));
    EXPECT_FALSE(received.empty());
    const double cpuStart = ProcessCpuMilliseconds();
    Delay(1000);
    EXPECT_LT(ProcessCpuMilliseconds() - cpuStart, 200);
}

// A read that the driver aborts, as Windows' USB serial drivers abort the
// read in flight when the adapter is pulled out, ends the reading: reading
// again would be aborted again, or refused, for ever.
TEST_F(Win32PortTest, AReadTheDriverAbortsEndsTheReading)
{
    PortHandle handle;
    ASSERT_TRUE(handle.Open("\\\\.\\COM" + std::to_string(devicePort), LineSettings{}));
    PortReader reader;
    reader.Watch(handle.Handle());
    // Once the reader's read is in flight, it is aborted from outside.
    bool aborted = false;
    for (const Clock::time_point until = Clock::now() + 10s; !aborted && Clock::now() < until; Sleep(10))
        aborted = CancelIoEx(HANDLE(handle.Handle()), nullptr);
    ASSERT_TRUE(aborted);

    std::vector<ReceiveQueue::Item> items;
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<ReceiveQueue::Item> taken = reader.Take();
        items.insert(items.end(), taken.begin(), taken.end());
        return !items.empty();
    }));
    EXPECT_EQ(items, (std::vector<ReceiveQueue::Item>{{ReceiveQueue::Kind::HungUp, 0}}));
    EXPECT_EQ(reader.Loss(), (PortFailure{PortProblem::Unplugged, int(ERROR_OPERATION_ABORTED)}));
    const double cpuStart = ProcessCpuMilliseconds();
    Sleep(500);
    EXPECT_LT(ProcessCpuMilliseconds() - cpuStart, 200);
    reader.Watch(-1);
}
