#include "serial/ReceiveQueue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Clock = ReceiveQueue::Clock;
using namespace std::chrono_literals;

const Clock::time_point T0 = Clock::time_point() + 1h;

// What the queue hands out, written as text: bytes as themselves, "|" for the
// end of a reply, "^" for a hang-up.
std::string Shown(ReceiveQueue &queue)
{
    std::string shown;
    for (const ReceiveQueue::Item &item : queue.Take()) {
        switch (item.kind) {
        case ReceiveQueue::Kind::Byte: shown += char(item.byte); break;
        case ReceiveQueue::Kind::ReplyEnd: shown += '|'; break;
        case ReceiveQueue::Kind::HungUp: shown += '^'; break;
        }
    }
    return shown;
}

void Arrive(ReceiveQueue &queue, Clock::time_point when, const std::string &bytes)
{
    queue.Arrived(when, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

// Bytes arriving at the given gaps, the line looked at every millisecond.
std::string Framed(const std::vector<std::chrono::milliseconds> &gaps)
{
    ReceiveQueue queue;
    Clock::time_point when = T0;
    std::string bytes;
    for (size_t i = 0; i <= gaps.size(); ++i) {
        if (i > 0) {
            for (Clock::time_point t = when; t < when + gaps[i - 1]; t += 1ms)
                queue.EndReplyIfSilent(t);
            when += gaps[i - 1];
        }
        Arrive(queue, when, std::string(1, char('a' + i)));
    }
    for (Clock::time_point t = when; t <= when + 1s; t += 1ms)
        queue.EndReplyIfSilent(t);
    return Shown(queue);
}

} // namespace

TEST(ReceiveQueue, AReplyEndsWhenNoByteHasArrivedFor40Milliseconds)
{
    const struct
    {
        std::vector<std::chrono::milliseconds> gaps;
        std::string shown;
    } cases[] = {
        {{}, "a|"},
        {{20ms, 20ms, 20ms}, "abcd|"},
        {{39ms, 39ms}, "abc|"},
        {{41ms}, "a|b|"},
        {{200ms, 20ms}, "a|bc|"},
        {{0ms, 0ms, 300ms}, "abc|d|"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Framed(c.gaps), c.shown);
}

TEST(ReceiveQueue, TheDeadlineFollowsTheLastByte)
{
    ReceiveQueue queue;
    EXPECT_FALSE(queue.ReplyDeadline());
    Arrive(queue, T0, "a");
    EXPECT_EQ(queue.ReplyDeadline(), T0 + 40ms);
    Arrive(queue, T0 + 30ms, "b");
    EXPECT_EQ(queue.ReplyDeadline(), T0 + 70ms);
    EXPECT_FALSE(queue.EndReplyIfSilent(T0 + 69ms));
    EXPECT_TRUE(queue.EndReplyIfSilent(T0 + 70ms));
    EXPECT_FALSE(queue.ReplyDeadline());
    EXPECT_FALSE(queue.EndReplyIfSilent(T0 + 1s)); // one end a reply
    EXPECT_EQ(Shown(queue), "ab|");
}

TEST(ReceiveQueue, KeepsAt250BytesAReplyAndBytesPastThemKeepItOpen)
{
    ReceiveQueue queue;
    Arrive(queue, T0, std::string(200, 'x'));
    Arrive(queue, T0 + 1ms, std::string(100, 'y'));
    // A flood: bytes keep coming, none of them kept.
    for (int i = 2; i < 1000; ++i)
        Arrive(queue, T0 + std::chrono::milliseconds(i), std::string(1000, 'z'));
    EXPECT_FALSE(queue.EndReplyIfSilent(T0 + 1020ms));
    EXPECT_TRUE(queue.EndReplyIfSilent(T0 + 1039ms));
    EXPECT_EQ(Shown(queue), std::string(200, 'x') + std::string(50, 'y') + "|");

    // The next reply starts afresh.
    Arrive(queue, T0 + 2s, "next");
    queue.EndReplyIfSilent(T0 + 3s);
    EXPECT_EQ(Shown(queue), "next|");
}

TEST(ReceiveQueue, WaitingItemsAreBoundedWhenNobodyTakesThem)
{
    ReceiveQueue queue;
    Clock::time_point when = T0;
    for (int reply = 0; reply < 1000; ++reply) {
        Arrive(queue, when, std::string(250, 'r'));
        when += 1s;
        queue.EndReplyIfSilent(when);
    }
    const std::vector<ReceiveQueue::Item> items = queue.Take();
    EXPECT_LE(items.size(), ReceiveQueue::MostWaiting + 1000);
    EXPECT_GE(items.size(), ReceiveQueue::MostWaiting);
}

TEST(ReceiveQueue, DiscardingDropsWaitingBytesButNotTheEndOfAReplyAlreadyBegun)
{
    ReceiveQueue queue;
    Arrive(queue, T0, "ab");
    EXPECT_EQ(Shown(queue), "ab"); // handed out already
    Arrive(queue, T0 + 1ms, "cd");
    queue.DiscardBytes();
    EXPECT_TRUE(queue.EndReplyIfSilent(T0 + 41ms));
    EXPECT_EQ(Shown(queue), "|");

    // A hang-up survives a discard of input, not a close.
    Arrive(queue, T0 + 1s, "ef");
    queue.HungUp();
    queue.DiscardBytes();
    EXPECT_EQ(Shown(queue), "^");
    Arrive(queue, T0 + 2s, "gh");
    queue.HungUp();
    queue.DiscardForClose();
    queue.EndReplyIfSilent(T0 + 3s);
    EXPECT_EQ(Shown(queue), "|");
}

namespace {

// What a tap is told, written as text: "R<ms>:<count>" for bytes that
// arrived, "C<ms>" for the cap, "E<ms>:<length>" for a reply's end; times
// from T0.
class RecordingTap : public PortTap
{
public:
    void Received(Clock::time_point when, const uint8_t *, std::size_t count) override
    {
        Say("R", when, std::to_string(count));
    }
    void Capped(Clock::time_point when, std::size_t longest) override
    {
        EXPECT_EQ(longest, ReceiveQueue::LongestReply);
        Say("C", when, "");
    }
    void ReplyEnded(Clock::time_point when, std::size_t length) override { Say("E", when, std::to_string(length)); }

    std::string told;

private:
    void Say(const char *what, Clock::time_point when, const std::string &detail)
    {
        told += (told.empty() ? "" : " ") + std::string(what) +
                std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(when - T0).count()) +
                (detail.empty() ? "" : ":" + detail);
    }
};

} // namespace

// The tap hears every arrival with its own time, the cap once a reply loses
// bytes to it, and each end with all the bytes the reply had.
TEST(ReceiveQueue, TheTapIsToldArrivalsTheCapAndEachEndWithTheirTimes)
{
    const struct
    {
        std::vector<std::pair<std::chrono::milliseconds, std::size_t>> arrivals; // when, how many bytes
        std::string told;
    } cases[] = {
        {{{0ms, 3}, {10ms, 2}}, "R0:3 R10:2 E50:5"},
        {{{0ms, 250}}, "R0:250 E40:250"},
        {{{0ms, 200}, {5ms, 100}, {6ms, 1}}, "R0:200 R5:100 C5 R6:1 E46:301"},
        {{{0ms, 251}, {100ms, 1}}, "R0:251 C0 E40:251 R100:1 E140:1"},
        {{{0ms, 1}, {39ms, 1}, {80ms, 1}}, "R0:1 R39:1 E79:2 R80:1 E120:1"},
    };
    for (const auto &c : cases) {
        ReceiveQueue queue;
        RecordingTap tap;
        queue.SetTap(&tap);
        Clock::time_point looked = T0;
        for (const auto &[when, count] : c.arrivals) {
            for (; looked < T0 + when; looked += 1ms)
                queue.EndReplyIfSilent(looked);
            Arrive(queue, T0 + when, std::string(count, 'x'));
        }
        for (; looked <= T0 + 1s; looked += 1ms)
            queue.EndReplyIfSilent(looked);
        EXPECT_EQ(tap.told, c.told);
    }
}
