/*
 * Runs TraceWriter against real files, FIFOs and /dev/full, each test in a fresh temporary folder.
 * A test builds a writer with a Told handler, calls Start, queues RX events with Add from one or
 * more threads, and leaves the writer's scope so the destructor flushes. Only then is the file
 * read and parsed with ParseTrace. Told keeps every stop message under a mutex because the handler
 * may run on the writer's thread or in the destructor. FIFO tests hold the reading end open
 * themselves, which decides whether and when anything is read.
 */
#include "trace/TraceWriter.h"
#include "TraceLines.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A file that cannot be opened reads as empty, which the removal case relies on while waiting.
std::string Read(const std::string &path)
{
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// The default Clock::now() is taken at each call, so every event carries the time it was made; the
// gap test passes times of its own.
TraceEvent Rx(int port, std::string bytes, Clock::time_point when = Clock::now())
{
    TraceEvent event;
    event.What = TraceEvent::Kind::Rx;
    event.Time = when;
    event.Port = port;
    event.Text = std::move(bytes);
    return event;
}

// What a writer told when it stopped, from whichever thread.
struct Told
{
    std::mutex mutex;
    std::vector<std::string> said;

    // The handler captures this, so the Told must outlive the writer; every test declares it
    // before the writer.
    TraceWriter::Stopped Handler()
    {
        return [this](const std::string &why) {
            const std::lock_guard lock(mutex);
            said.push_back(why);
        };
    }
    std::size_t Count()
    {
        const std::lock_guard lock(mutex);
        return said.size();
    }
    std::string First()
    {
        const std::lock_guard lock(mutex);
        return said.empty() ? std::string() : said.front();
    }
};

class TraceWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char name[] = "/tmp/tq5520-trace-XXXXXX";
        // mkdtemp fills in the X's in place; a failed assertion here ends the test before it runs.
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string Path(const std::string &name) const { return folder + "/" + name; }

    // A FIFO with a reader that has not read yet.
    int Fifo(const std::string &path)
    {
        // Opening the reading end nonblocking returns at once, with no writer yet. Keeping the
        // descriptor open means Start finds a reader, and nothing is read until the test does so.
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }

    std::string folder;
    Told told;
};

// Lines told by several threads at once are each whole, each thread's in
// its order, after the START line.
TEST_F(TraceWriterTest, LinesFromSeveralThreadsAreWholeAndInTheirOrder)
{
    const std::string path = Path("trace.txt");
    {
        TraceWriter writer(told.Handler());
        std::string error;
        ASSERT_TRUE(writer.Start(path, "tester", error)) << error;
        std::vector<std::thread> threads;
        for (int port = 1; port <= 4; ++port) {
            threads.emplace_back([&writer, port] {
                for (int n = 0; n < 500; ++n)
                    writer.Add(Rx(port, std::to_string(n) + "\r\n"));
            });
        }
        for (std::thread &thread : threads)
            thread.join();
    }
    std::vector<std::string> unparsed;
    const std::vector<TracedLine> lines = ParseTrace(Read(path), unparsed);
    EXPECT_TRUE(unparsed.empty()) << unparsed.front();
    // Four threads of 500 events each, plus the START line, make 2001 lines.
    ASSERT_EQ(lines.size(), 1u + 4 * 500);
    EXPECT_EQ(lines.front().Kind, "START");
    EXPECT_EQ(lines.front().Rest, "\"tester " TQ5520_VERSION "\"");
    std::map<std::string, int> next;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // next counts per port from 0, so the ports may interleave freely but each must run 0 to
        // 499 in order.
        EXPECT_EQ(lines[i].Bytes, std::to_string(next[lines[i].Port]++) + "\r\n") << lines[i].Port;
    }
    // A trace that never failed tells nothing.
    EXPECT_EQ(told.Count(), 0u);
}

// The reader's steady times keep their gaps exactly in UTC.
TEST_F(TraceWriterTest, GapsBetweenTimesAreExact)
{
    const std::string path = Path("trace.txt");
    const Clock::time_point start = Clock::now();
    // Each event is tagged start plus its offset, so UTC times derived from one fixed clock
    // pairing differ by exactly these amounts. For example, the last line must read 1.234567 s
    // after the first.
    const std::chrono::microseconds offsets[] = {0us, 1us, 10'003us, 40'000us, 1'234'567us};
    {
        TraceWriter writer(told.Handler());
        std::string error;
        ASSERT_TRUE(writer.Start(path, "tester", error)) << error;
        for (const auto offset : offsets)
            writer.Add(Rx(1, "x", start + offset));
    }
    std::vector<std::string> unparsed;
    const std::vector<TracedLine> lines = ParseTrace(Read(path), unparsed);
    ASSERT_EQ(lines.size(), 1u + std::size(offsets));
    for (std::size_t i = 0; i < std::size(offsets); ++i)
        EXPECT_EQ(lines[1 + i].Micros() - lines[1].Micros(), offsets[i].count());
}

TEST_F(TraceWriterTest, WhatCannotBeOpenedIsRefusedAtTheStart)
{
    const int reader = Fifo(Path("fifo"));
    // Closing the only reader leaves a FIFO nobody reads, which Start must refuse.
    close(reader);
    const struct
    {
        std::string path;
        std::string why;
    } cases[] = {
        {Path("fifo"), "is a FIFO nobody reads"},
        {Path("missing/trace.txt"), "No such file or directory"},
        {folder, "Is a directory"},
    };
    for (const auto &c : cases) {
        TraceWriter writer(told.Handler());
        std::string error;
        EXPECT_FALSE(writer.Start(c.path, "tester", error)) << c.path;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
    // Refusals at Start come back through error, never through the stop handler.
    EXPECT_EQ(told.Count(), 0u);
}

// A trace that can no longer be written stops with one message, whatever
// comes after; the program lives on (no SIGPIPE for a reader that went).
TEST_F(TraceWriterTest, ATraceThatCannotBeWrittenStopsWithOneMessage)
{
    const struct
    {
        std::string name;
        std::function<std::string(TraceWriter &, Told &)> breakIt; // returns the path
        std::string why;
    } cases[] = {
        {"reader gone",
         [this](TraceWriter &writer, Told &) {
             const std::string path = Path("fifo");
             const int reader = Fifo(path);
             std::string error;
             EXPECT_TRUE(writer.Start(path, "tester", error)) << error;
             char buffer[256];
             bool got = false;
             // got latches once the START line arrives, so the predicate stops reading. Closing
             // the reader then makes the next write fail with a broken pipe, and the test living
             // on shows no SIGPIPE killed it.
             EXPECT_TRUE(WaitUntil([&] { return got = got || read(reader, buffer, sizeof buffer) > 0; }));
             close(reader);
             return path;
         },
         "Broken pipe"},
        {"file removed",
         [this](TraceWriter &writer, Told &) {
             const std::string path = Path("trace.txt");
             std::string error;
             EXPECT_TRUE(writer.Start(path, "tester", error)) << error;
             // The START line must be on disk before the file goes, or the writer could still be
             // opening it.
             EXPECT_TRUE(WaitUntil([&] { return !Read(path).empty(); }));
             std::filesystem::remove(path);
             return path;
         },
         "it was removed"},
        {"disk full",
         [](TraceWriter &writer, Told &) {
             std::string error;
             // /dev/full opens fine but every write to it fails with no space left.
             EXPECT_TRUE(writer.Start("/dev/full", "tester", error)) << error;
             return std::string("/dev/full");
         },
         "No space left on device"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Told per case keeps each case's count apart.
        Told said;
        {
            TraceWriter writer(said.Handler());
            const std::string path = c.breakIt(writer, said);
            // The break only shows on a write made after it, so events keep coming, up to 50 times
            // 20 ms, until the writer tells.
            for (int n = 0; n < 50 && said.Count() == 0; ++n) {
                writer.Add(Rx(3, "after"));
                std::this_thread::sleep_for(20ms);
            }
            EXPECT_TRUE(WaitUntil([&] { return said.Count() > 0; }));
            // These come after the stop and must be dropped without a second message.
            for (int n = 0; n < 20; ++n)
                writer.Add(Rx(3, "after"));
            // rfind at position 0 checks that the message starts with the path and a colon.
            EXPECT_EQ(said.First().rfind(path + ": ", 0), 0u) << said.First();
            EXPECT_NE(said.First().find(c.why), std::string::npos) << said.First();
        }
        // Checked after the destructor, whose final flush must not tell again.
        EXPECT_EQ(said.Count(), 1u);
        // Only the FIFO case makes this path; removing one that is absent just returns false.
        std::filesystem::remove(Path("fifo"));
    }
}

// A reader that takes nothing holds the end up a few seconds at most, and
// is told once.
TEST_F(TraceWriterTest, AReaderThatTakesNothingHoldsTheEndUpBriefly)
{
    const std::string path = Path("fifo");
    const int reader = Fifo(path);
    Clock::time_point ending;
    {
        TraceWriter writer(told.Handler());
        std::string error;
        ASSERT_TRUE(writer.Start(path, "tester", error)) << error;
        // More than a pipe holds.
        for (int n = 0; n < 2000; ++n)
            writer.Add(Rx(1, std::string(100, 'x')));
        ending = Clock::now();
    }
    // 30 s leaves room above the few seconds the destructor waits.
    EXPECT_LT(Clock::now() - ending, 30s);
    EXPECT_EQ(told.Count(), 1u);
    EXPECT_NE(told.First().find("its reader takes nothing"), std::string::npos) << told.First();
    // The reader closes only after the writer is gone, so its flush met a reader to the end.
    close(reader);
}

// Past what may wait to be written, the trace stops rather than grow: told
// once, when the writer gets back.
TEST_F(TraceWriterTest, ATraceThatCannotKeepUpStops)
{
    const std::string path = Path("fifo");
    const int reader = Fifo(path);
    std::thread drain;
    {
        TraceWriter writer(told.Handler());
        std::string error;
        ASSERT_TRUE(writer.Start(path, "tester", error)) << error;
        const std::string bytes(4000, 'x');
        for (int n = 0; n < 20000; ++n) // 80 MB told, while nobody reads
            writer.Add(Rx(1, bytes));
        // Read until the writer is gone.
        fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
        // The reader was made blocking so that read waits rather than failing at once with nothing
        // to read. The loop ends when the writer closes its end and read returns 0.
        drain = std::thread([reader] {
            char buffer[65536];
            while (read(reader, buffer, sizeof buffer) > 0) {
            }
        });
        // Up to 60 s for the writer to catch up on its queue and tell.
        EXPECT_TRUE(WaitUntil([&] { return told.Count() > 0; }, 60s));
    }
    // The drain thread can only end once the writer's scope has closed the FIFO.
    drain.join();
    close(reader);
    EXPECT_EQ(told.Count(), 1u);
    EXPECT_NE(told.First().find("could not keep up"), std::string::npos) << told.First();
}

} // namespace
