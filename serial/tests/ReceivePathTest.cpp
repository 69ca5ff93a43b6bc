// The receive path with its reader thread, over a real pty: replies are timed
// by when their bytes arrive, whatever the GUI thread is doing. Runs under
// ThreadSanitizer too.

#include "host/Delay.h"
#include "serial/PortHandle.h"
#include "serial/PortReader.h"
#include "PortFixture.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int DevicePort = 44;

class ReceivePathTest : public PortFixture
{
protected:
    ReceivePathTest() : PortFixture(DevicePort) {}

    void SetUp() override
    {
        PortFixture::SetUp();
        ASSERT_TRUE(port.Open());
    }
};

} // namespace

// The GUI thread is held up while two replies arrive 300 ms apart: they stay
// two, each whole, because the silence between them is measured on arrival.
TEST_F(ReceivePathTest, AHeldUpGuiThreadNeitherJoinsNorCutsReplies)
{
    std::thread deviceSide([this] {
        device.Write("first reply\r\n");
        std::this_thread::sleep_for(300ms);
        device.Write("second reply\r\n");
    });
    std::this_thread::sleep_for(600ms); // the GUI thread is busy elsewhere
    deviceSide.join();
    EXPECT_TRUE(WaitUntil([&] { return replies.size() >= 2; }));
    EXPECT_EQ(replies, (std::vector<Text>{"first reply\r\n", "second reply\r\n"}));
}

// Bytes that arrive at once make one reply, however long the GUI thread takes.
TEST_F(ReceivePathTest, BytesWithoutAGapAreOneReplyAfterABlockedGuiThread)
{
    Text reply;
    for (int i = 0; i < 200; ++i)
        reply.push_back(char('0' + i % 10));
    device.Write(reply.substr(0, 100));
    device.Write(reply.substr(100));
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(WaitUntil([&] { return !replies.empty(); }));
    Delay(200);
    EXPECT_EQ(replies, std::vector<Text>{reply});
}

// A megabyte without a pause: the first 250 bytes are handed out, one event
// each, and the reply ends once the flood is over. Nothing piles up.
TEST_F(ReceivePathTest, AFloodKeepsTheFirst250BytesAndEndsAfterIt)
{
    const Text flood(1 << 20, 'f');
    std::thread deviceSide([&] { device.Write(flood); });
    EXPECT_TRUE(WaitUntil([&] { return !replies.empty(); }, 60s));
    deviceSide.join();
    Delay(200);
    EXPECT_EQ(replies, std::vector<Text>{Text(250, 'f')});
    EXPECT_EQ(events, 250u);
}

// The reader waits, it does not spin: a reply costs next to no processor time.
TEST_F(ReceivePathTest, WaitingForBytesTakesNoProcessor)
{
    timespec before{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
    Delay(500);
    device.Write("setting ok\r\n");
    EXPECT_TRUE(WaitUntil([&] { return !replies.empty(); }));
    Delay(500);
    timespec after{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
    const double cpuMs = (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
    // A second and more of waiting; a spinning reader would use all of it.
    EXPECT_LT(cpuMs, 500.0);
}

TEST_F(ReceivePathTest, ClosingAndReopeningStopsAndResumesReading)
{
    for (int round = 0; round < 20; ++round) {
        port.Close();
        ASSERT_TRUE(port.Open());
    }
    device.Write("after");
    EXPECT_TRUE(WaitUntil([&] { return !replies.empty(); }));
    EXPECT_EQ(replies, std::vector<Text>{"after"});
}

// Bytes that woke the reader are flushed before it gets to read them: it
// reads nothing, and that is no hang-up: the port keeps being read.
TEST(ReceivePathRace, AFlushBeforeTheReadIsNoHangUp)
{
    TempPortFolder folder;
    TestPty device{45};
    ASSERT_TRUE(device.Ready());
    PortHandle handle;
    ASSERT_TRUE(handle.Open(device.SlavePath(), LineSettings{}));
    PortReader reader;
    reader.Watch(handle.Handle());

    reader.DiscardInput([&] {
        device.Write("flushed");
        std::this_thread::sleep_for(300ms); // the reader wakes and waits for the lock
        handle.DiscardInput();
    });
    device.Write("after");

    Text received;
    bool hungUp = false;
    const Clock::time_point start = Clock::now();
    while (received.size() < 5 && !hungUp && Clock::now() - start < 10s) {
        for (const ReceiveQueue::Item &item : reader.Take()) {
            if (item.kind == ReceiveQueue::Kind::Byte)
                received.push_back(char(item.byte));
            hungUp = hungUp || item.kind == ReceiveQueue::Kind::HungUp;
        }
        std::this_thread::sleep_for(5ms);
    }
    reader.Watch(-1);
    EXPECT_FALSE(hungUp);
    EXPECT_EQ(received, "after");
}
