#include "trace/TraceWriter.h"

#include "host/Files.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A reader that has taken nothing for this long at the end is given up.
constexpr auto Finishing = 5s;
// Lines go out in writes of at most this much (a longer line alone), so that a write to a pipe or a
// terminal stays whole beside the program's own messages there.
constexpr std::size_t WriteSize = 4096;
// Queued and not yet written: past this the trace cannot keep up, and stops
// rather than grow without bound or drop lines silently.
constexpr std::size_t MostQueued = 16u << 20;

} // namespace

// What the writer's thread shares with the owner; the thread keeps it alive
// should the owner have to give it up at the end.
struct TraceWriter::Shared
{
    Stopped stopped;
    AppendFile file;
    std::string path;
    std::chrono::steady_clock::time_point steadyStart;
    std::chrono::system_clock::time_point utcStart;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<TraceEvent> queue; // under mutex
    std::size_t queued = 0;        // bytes of it, under mutex
    bool overflowed = false;       // under mutex: more was told than MostQueued
    bool ending = false;           // under mutex
    bool finished = false;         // under mutex
    bool telling = false;          // under mutex: stopped is being told
    std::atomic<bool> failed{false};
    std::string why; // under mutex: set once failed

    std::chrono::system_clock::time_point Utc(std::chrono::steady_clock::time_point when) const
    {
        return utcStart + std::chrono::duration_cast<std::chrono::system_clock::duration>(when - steadyStart);
    }

    // Once: the trace stops for this reason.
    void Fail(std::unique_lock<std::mutex> &lock, const std::string &reason)
    {
        if (failed.exchange(true))
            return;
        why = path + ": " + reason;
        queue.clear();
        queued = 0;
        if (!stopped)
            return;
        const Stopped tell = stopped;
        telling = true;
        lock.unlock();
        tell(why);
        lock.lock();
        telling = false;
        changed.notify_all();
    }

    void Run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return !queue.empty() || ending || failed || overflowed; });
            if (overflowed) {
                Fail(lock, "it could not keep up: more than " + std::to_string(MostQueued >> 20) +
                               " MiB were waiting to be written");
                break;
            }
            if (queue.empty() || failed)
                break;
            std::vector<TraceEvent> taken;
            taken.swap(queue);
            queued = 0;
            lock.unlock();
            std::string batch;
            std::string error;
            bool written = true;
            for (const TraceEvent &event : taken) {
                const std::string line = TraceLine(event, Utc(event.Time));
                if (!batch.empty() && batch.size() + line.size() > WriteSize) {
                    written = file.Append(batch, error);
                    batch.clear();
                    if (!written)
                        break;
                }
                batch += line;
            }
            if (written && !batch.empty())
                written = file.Append(batch, error);
            lock.lock();
            if (!written) {
                Fail(lock, error);
                break;
            }
        }
        finished = true;
        changed.notify_all();
    }
};

TraceWriter::TraceWriter(Stopped stopped) : m_shared(std::make_shared<Shared>())
{
    m_shared->stopped = std::move(stopped);
}

TraceWriter::~TraceWriter()
{
    if (!m_thread.joinable())
        return;
    Shared &shared = *m_shared;
    std::unique_lock lock(shared.mutex);
    shared.ending = true;
    shared.changed.notify_all();
    if (shared.changed.wait_for(lock, Finishing, [&] { return shared.finished; })) {
        lock.unlock();
        m_thread.join();
        return;
    }
    // The reader takes nothing: the thread, which keeps what it shares, is
    // left to end with the program, and tells nobody any more.
    m_thread.detach();
    shared.changed.wait(lock, [&] { return !shared.telling; });
    const Stopped stopped = std::move(shared.stopped);
    shared.stopped = nullptr;
    const bool failed = shared.failed.exchange(true);
    lock.unlock();
    if (stopped && !failed)
        stopped(shared.path + ": what was left could not be written within " +
                std::to_string(std::chrono::seconds(Finishing).count()) + " s: its reader takes nothing");
}

bool TraceWriter::Start(const std::string &path, const std::string &program, std::string &error)
{
    Shared &shared = *m_shared;
    const bool opened = path == "-" ? shared.file.OpenStandardError(error)
                                    : shared.file.Open(path, error, AppendFile::Use::Lines);
    if (!opened)
        return false;
    shared.path = path == "-" ? "the standard error" : path;
    shared.steadyStart = std::chrono::steady_clock::now();
    shared.utcStart = std::chrono::system_clock::now();
    TraceEvent start;
    start.What = TraceEvent::Kind::Start;
    start.Time = shared.steadyStart;
    start.Text = program + " " + TQ5520_VERSION;
    Add(start);
    m_thread = std::thread([keep = m_shared] { keep->Run(); });
    return true;
}

void TraceWriter::Add(TraceEvent event)
{
    Shared &shared = *m_shared;
    if (shared.failed.load(std::memory_order_relaxed))
        return;
    const std::size_t size = event.Text.size() + event.Outcome.size() + 64;
    {
        const std::lock_guard lock(shared.mutex);
        if (shared.failed || shared.path.empty() || shared.overflowed)
            return;
        if (shared.queued + size > MostQueued)
            shared.overflowed = true;
        else
            shared.queue.push_back(std::move(event));
        shared.queued += size;
    }
    shared.changed.notify_one();
}
