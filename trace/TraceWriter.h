#pragma once

#include "trace/TraceLine.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>

// The one writer of a trace file, shared by every link that is traced: the
// events come from any thread, are queued at once and written by a thread of
// its own, so that nobody who tells one waits for the file. Lines are whole,
// in the order they were told, each with its port. The reader thread's
// steady times become UTC by one pair of clock readings taken at the start,
// so that the gaps between them stay exact.
class TraceWriter
{
public:
    // Told once, on the writer's thread or at the end, when the trace stops
    // before its end: why. The events after it are dropped; the work goes on.
    using Stopped = std::function<void(const std::string &why)>;

    explicit TraceWriter(Stopped stopped);
    // Writes what is still queued, waiting a few seconds at most for a reader
    // that takes nothing (a FIFO, a terminal held up).
    ~TraceWriter();
    TraceWriter(const TraceWriter &) = delete;
    TraceWriter &operator=(const TraceWriter &) = delete;

    // Opens path ("-": the standard error) for appending, lines read as they
    // come, and starts writing, first a START line naming the program. False
    // with why when the file cannot be had.
    bool Start(const std::string &path, const std::string &program, std::string &error);

    // Queues the event; from any thread. Cheap, and never waits on the file.
    void Add(TraceEvent event);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};
