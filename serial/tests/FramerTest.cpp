/*
 * Drives the window's byte handler with bytes at chosen times and checks every text that reaches
 * ReceiveTextEdit. A reply must come out as one text once the line is silent, bytes past 250 must
 * be dropped, and zero bytes must be left out. Nothing may be published after the worker is
 * stopped or the window is closing. Each test feeds bytes through Feed or OnSerialByte and then
 * waits with WaitForFrameEnd, which handles events through Delay.
 */
#include "app/AppState.h"
#include "host/Delay.h"
#include "serial/Framer.h"
#include "app/MainWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    // Fractional milliseconds, so that gaps near 40 ms are compared without rounding.
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A window and the state record as the program has them once the window is
// created, with every text that reaches ReceiveTextEdit recorded.
class FramerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AllocRxBuffer(state);
        state.IdleTickLimit = 20;
        // Each content change is recorded, so the tests compare the whole sequence of published
        // texts and not just the last one.
        QObject::connect(window.ReceiveTextEdit, &EditBox::contentChanged, [this] {
            published.push_back(window.ReceiveTextEdit->Content());
        });
    }

    void TearDown() override
    {
        // The thread is stopped before the buffer is freed, the reverse of the order in SetUp.
        StopWatchThread(state);
        FreeRxBuffer(state);
    }

    void Feed(const Text &bytes)
    {
        // The cast keeps bytes above 127 from reaching the handler as negative values.
        for (char byte : bytes)
            OnSerialByte(state, window, static_cast<unsigned char>(byte));
    }

    // Handles events until the frame being collected is out.
    void WaitForFrameEnd()
    {
        const Clock::time_point start = Clock::now();
        // Waits until a reply is ready and the thread no longer runs. It gives up after 5 s, so a
        // broken framer fails the test instead of hanging it, and it then handles events once
        // more.
        while ((state.ResponseReady == 0 || IsThreadRunning(state) == 1)
               && MillisecondsBetween(start, Clock::now()) < 5000)
            Delay(5);
        Delay(5);
    }

    AppState state;
    MainWindow window;
    std::vector<Text> published;
};

TEST_F(FramerTest, ReplyWithoutLongGapBecomesOneText)
{
    Text all;
    for (int i = 0; i < 250; ++i)
        all.push_back(static_cast<char>('A' + i % 26));
    // A one-byte reply, a line ending in CR LF, and 250 bytes, the most a reply keeps; each must
    // come out whole as one text.
    for (const Text &reply : {Text("s"), Text("setting\r\n"), all}) {
        published.clear();
        Feed(reply);
        // Not ready right after feeding: the reply waits for the silence that ends it.
        EXPECT_EQ(state.ResponseReady, 0);
        WaitForFrameEnd();
        EXPECT_EQ(published, std::vector<Text>{reply});
        EXPECT_EQ(state.ResponseReady, 1);
        EXPECT_EQ(IsThreadRunning(state), 0);
    }
}

TEST_F(FramerTest, BytesBeyondThe250thAreDroppedAndKeepTheFrameOpen)
{
    const Text first(250, 'x');
    Feed(first);
    // Extra bytes, 2 ms apart, for longer than the silence that ends a frame.
    for (int i = 0; i < 50; ++i) {
        Feed("y");
        WaitMicroseconds(2000);
    }
    // Nothing is published while the dropped bytes keep arriving, and the frame that comes out
    // holds only the first 250.
    EXPECT_TRUE(published.empty());
    EXPECT_EQ(state.ResponseReady, 0);
    WaitForFrameEnd();
    EXPECT_EQ(published, std::vector<Text>{first});
}

TEST_F(FramerTest, ZeroBytesAreLeftOutAndHighBytesPassUnchanged)
{
    struct Case {
        Text received;
        Text shown;
    };
    // Only zeros give an empty text, zeros between letters are removed, and bytes above 127 are
    // kept as they are.
    const Case cases[] = {
        {Text("\0\0\0", 3), ""},
        {Text("A\0B\0", 4), "AB"},
        {"\xB4\xAE\xBF\xDA\x80\xFF", "\xB4\xAE\xBF\xDA\x80\xFF"},
    };
    for (const Case &c : cases) {
        // The box is set to old first, so that even an empty reply is seen to replace it.
        window.ReceiveTextEdit->SetContent("old");
        published.clear();
        Feed(c.received);
        WaitForFrameEnd();
        EXPECT_EQ(published, std::vector<Text>{c.shown});
        EXPECT_EQ(window.ReceiveTextEdit->Content(), c.shown);
        EXPECT_EQ(state.ResponseReady, 1);
    }
}

TEST_F(FramerTest, SilenceSplitsAReplyAndTheNextFrameStartsAtPositionOne)
{
    Feed("AB");
    // 120 ms is three times the 40 ms silence, so the first frame is out before C is fed.
    Delay(120);
    EXPECT_EQ(published, std::vector<Text>{"AB"});
    EXPECT_EQ(state.ResponseReady, 1);

    Feed("C");
    EXPECT_EQ(state.ResponseReady, 0);
    {
        // Under RxLock, the buffer holds C alone at index 0: the new frame began at the start.
        std::lock_guard<std::mutex> lock(state.RxLock);
        EXPECT_EQ(state.RxCount, 1);
        EXPECT_EQ(state.RxBuffer[0], 'C');
    }
    EXPECT_EQ(IsThreadRunning(state), 1);
    WaitForFrameEnd();
    EXPECT_EQ(published, (std::vector<Text>{"AB", "C"}));
    EXPECT_EQ(window.ReceiveTextEdit->Content(), "C");
}

// The GUI thread is busy while a frame ends: its reply waits for the GUI
// thread, and a byte handled meanwhile opens the next frame without being
// lost or mixed into the first.
TEST_F(FramerTest, ByteAfterTheCutWhileTheReplyWaitsStartsTheNextFrame)
{
    Feed("AB");
    // sleep_for, unlike Delay, handles no events, so the GUI thread stays busy while the first
    // frame ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    Feed("C");
    // AB is out by now without C in it, and C is still to come as a frame of its own.
    EXPECT_EQ(published, std::vector<Text>{"AB"});
    WaitForFrameEnd();
    EXPECT_EQ(published, (std::vector<Text>{"AB", "C"}));
}

TEST_F(FramerTest, StoppedWorkerPublishesNothing)
{
    // Two cases: the stop comes before the frame ends, or after it has ended while its reply still
    // waits for the GUI thread; neither may publish anything.
    for (bool replyAlreadyHandedOver : {false, true}) {
        published.clear();
        state.ResponseReady = 0;
        Feed("AB");
        if (replyAlreadyHandedOver)
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
        StopWatchThread(state);
        EXPECT_EQ(IsThreadRunning(state), -1);
        Delay(100);
        EXPECT_TRUE(published.empty()) << replyAlreadyHandedOver;
        EXPECT_EQ(state.ResponseReady, 0) << replyAlreadyHandedOver;
    }
    // The framer works on afterwards.
    Feed("D");
    WaitForFrameEnd();
    EXPECT_EQ(published, std::vector<Text>{"D"});
}

TEST_F(FramerTest, NothingIsPublishedOnceTheWindowCloses)
{
    Feed("AB");
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    // With Closing set, neither the waiting reply AB nor the later C may reach the box.
    state.Closing = true;
    Delay(100);
    Feed("C");
    Delay(100);
    EXPECT_TRUE(published.empty());
    EXPECT_EQ(state.ResponseReady, 0);
}

// Bytes with random gaps, many of them close to the 40 ms that end a frame.
// Every byte comes out exactly once and in order; a frame never ends inside a
// gap shorter than 40 ms and always ends inside a long one.
TEST_F(FramerTest, RandomGapsAroundTheEdge)
{
    // A fixed seed gives every run the same gaps.
    std::mt19937 random(5520);
    std::uniform_int_distribution<int> kind(0, 9);
    struct Sent {
        Clock::time_point before;
        Clock::time_point after;
    };
    std::vector<Sent> sent;
    Text expected;
    for (int i = 0; i < 100; ++i) {
        if (i > 0) {
            const int k = kind(random);
            // Four in ten gaps are 0 to 20 ms, three in ten lie around the 40 ms edge, and three
            // in ten are 250 to 270 ms.
            const int gap = k < 4 ? std::uniform_int_distribution<int>(0, 20)(random)
                          : k < 7 ? std::uniform_int_distribution<int>(30, 50)(random)
                                  : std::uniform_int_distribution<int>(250, 270)(random);
            Delay(gap);
        }
        // The values run from 1 to 255 and are never zero, since zero bytes would be dropped from
        // the texts.
        const char byte = static_cast<char>(1 + i % 255);
        Sent s;
        // The times before and after the call bound when the byte was handled.
        s.before = Clock::now();
        OnSerialByte(state, window, static_cast<unsigned char>(byte));
        s.after = Clock::now();
        sent.push_back(s);
        expected.push_back(byte);
    }
    WaitForFrameEnd();

    Text joined;
    std::vector<int> frameOf;
    for (size_t f = 0; f < published.size(); ++f) {
        joined += published[f];
        // frameOf gives, for each byte's position in joined, the frame that published it.
        frameOf.insert(frameOf.end(), published[f].size(), int(f));
    }
    ASSERT_EQ(joined, expected);

    int splits = 0;
    for (size_t i = 1; i < sent.size(); ++i) {
        // longest is the widest the gap can have been, and shortest the narrowest. Example: bytes
        // handled at 0 to 1 ms and at 45 to 46 ms give a longest of 46 and a shortest of 44.
        const double longest = MillisecondsBetween(sent[i - 1].before, sent[i].after);
        const double shortest = MillisecondsBetween(sent[i - 1].after, sent[i].before);
        const bool split = frameOf[i] != frameOf[i - 1];
        splits += split;
        if (longest < 40)
            EXPECT_FALSE(split) << "byte " << i << " after at most " << longest << " ms";
        // Gaps between these two bounds are not checked either way.
        if (shortest >= 240)
            EXPECT_TRUE(split) << "byte " << i << " after at least " << shortest << " ms";
    }
    // An empty published text would add a frame without a split, so this also checks that none was
    // published.
    EXPECT_EQ(splits + 1, int(published.size()));
}

} // namespace
