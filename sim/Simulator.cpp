#include "sim/Simulator.h"

#include "sim/PortLink.h"
#include "sim/Pty.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The device answers a few milliseconds after the end of a command.
constexpr auto TurnAround = std::chrono::milliseconds(3);
// While nobody has the port open the master reports a hang-up at once on
// every poll, so it is looked at again after this pause instead.
constexpr auto ClosedPoll = std::chrono::milliseconds(5);
// The device hangs up this long after the last byte it sent.
constexpr auto HangUpDelay = std::chrono::milliseconds(200);
// A line longer than this without LF is taken as it is.
constexpr std::size_t LongestLine = 4096;

} // namespace

Simulator::~Simulator()
{
    Stop();
}

bool Simulator::Start(int portNumber)
{
    std::lock_guard lock(mutex_);
    if (running_) {
        error_ = "already running";
        return false;
    }
    std::string slave;
    const int master = OpenRawPty(slave, error_);
    if (master < 0)
        return false;
    const int number = LinkPort(slave, portNumber, error_);
    if (number == 0 || pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (number != 0) {
            error_ = std::string("pipe: ") + std::strerror(errno);
            RemoveLinkTo(PortLinkPath(number), slave);
        }
        close(master);
        return false;
    }
    master_ = master;
    slavePath_ = slave;
    portNumber_ = number;
    linkPath_ = PortLinkPath(number);
    linked_ = true;
    running_ = true;
    error_.clear();
    device_.poweredOn = Clock::now();
    device_.settingMode = false;
    stopping_ = false;
    peerOpen_ = false;
    wire_.clear();
    wireNext_ = committed_ = 0;
    wireFree_ = Clock::now();
    pending_.clear();
    lines_.clear();
    thread_ = std::thread(&Simulator::Run, this);
    return true;
}

void Simulator::Stop()
{
    {
        std::lock_guard lock(mutex_);
        if (!running_)
            return;
        stopping_ = true;
    }
    const char wake = 1;
    [[maybe_unused]] const ssize_t written = write(wake_[1], &wake, 1);
    thread_.join();

    std::lock_guard lock(mutex_);
    if (master_ >= 0)
        close(master_);
    master_ = -1;
    close(wake_[0]);
    close(wake_[1]);
    wake_[0] = wake_[1] = -1;
    RemoveLinkLocked();
    running_ = false;
}

bool Simulator::IsRunning() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

std::string Simulator::Error() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

int Simulator::PortNumber() const
{
    std::lock_guard lock(mutex_);
    return portNumber_;
}

std::string Simulator::SlavePath() const
{
    std::lock_guard lock(mutex_);
    return slavePath_;
}

std::string Simulator::LinkPath() const
{
    std::lock_guard lock(mutex_);
    return linkPath_;
}

void Simulator::RemoveLink()
{
    std::lock_guard lock(mutex_);
    RemoveLinkLocked();
}

void Simulator::RemoveLinkLocked()
{
    if (linked_)
        RemoveLinkTo(linkPath_, slavePath_);
    linked_ = false;
}

void Simulator::SetPaced(bool paced)
{
    paced_ = paced;
}

void Simulator::SetConnectWindow(bool on, std::chrono::milliseconds length)
{
    std::lock_guard lock(mutex_);
    device_.connectWindow = on;
    device_.windowLength = length;
}

void Simulator::PowerCycle()
{
    std::lock_guard lock(mutex_);
    device_.poweredOn = Clock::now();
    device_.settingMode = false;
}

void Simulator::SetConfig(const Text &record)
{
    std::lock_guard lock(mutex_);
    device_.config = record;
}

Text Simulator::Config() const
{
    std::lock_guard lock(mutex_);
    return device_.config;
}

void Simulator::SetMisbehaviour(Misbehaviour m, const Text &onlyFor, int after)
{
    std::lock_guard lock(mutex_);
    device_.misbehaviour = m;
    device_.misbehaviourOnlyFor = onlyFor;
    device_.misbehaviourAfter = after;
}

void Simulator::SetVersion(const Text &version)
{
    std::lock_guard lock(mutex_);
    device_.version = version;
}

bool Simulator::InSettingMode() const
{
    std::lock_guard lock(mutex_);
    return device_.settingMode;
}

std::vector<SimEvent> Simulator::Log() const
{
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<Text> Simulator::Lines() const
{
    std::lock_guard lock(mutex_);
    std::vector<Text> lines;
    for (const SimEvent &event : log_)
        if (event.kind == SimEvent::Kind::Line)
            lines.push_back(event.text);
    return lines;
}

Text Simulator::Bytes(SimEvent::Kind kind) const
{
    std::lock_guard lock(mutex_);
    Text bytes;
    for (const SimEvent &event : log_)
        if (event.kind == kind)
            bytes += event.text;
    return bytes;
}

std::vector<SimEvent> Simulator::TakeLog()
{
    std::lock_guard lock(mutex_);
    std::vector<SimEvent> taken;
    taken.swap(log_);
    return taken;
}

void Simulator::ClearLog()
{
    std::lock_guard lock(mutex_);
    log_.clear();
}

bool Simulator::WaitForLog(const std::function<bool(const std::vector<SimEvent> &)> &done,
                           std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return done(log_); });
}

bool Simulator::WaitForEvents(SimEvent::Kind kind, std::size_t count, std::chrono::milliseconds timeout) const
{
    return WaitForLog(
        [&](const std::vector<SimEvent> &log) {
            return std::size_t(std::count_if(log.begin(), log.end(), [&](const SimEvent &e) { return e.kind == kind; }))
                >= count;
        },
        timeout);
}

void Simulator::Record(SimEvent::Kind kind, const Text &text, std::chrono::nanoseconds longestPause)
{
    {
        std::lock_guard lock(mutex_);
        log_.push_back({kind, Clock::now(), text, longestPause});
    }
    changed_.notify_all();
}

void Simulator::Run()
{
    while (!stopping_ && master_ >= 0) {
        Step(Clock::time_point::max());
        while (!lines_.empty() && !stopping_ && master_ >= 0) {
            const auto [line, arrived] = lines_.front();
            lines_.pop_front();
            Reply reply;
            {
                std::lock_guard lock(mutex_);
                reply = AnswerLine(device_, line, arrived);
            }
            Send(reply);
        }
    }
}

// Waits for the port, a stop, the next received byte's arrival or until,
// whichever comes first; then reads the port and hands the device what has
// come through.
void Simulator::Step(Clock::time_point until)
{
    Clock::time_point wakeAt = until;
    const Clock::time_point now = Clock::now();
    if (wireNext_ < wire_.size())
        wakeAt = std::min(wakeAt, paced_ ? wirePace_.Due(wireNext_) : now);
    // While nobody has the port open the master reports a hang-up at once.
    if (!peerOpen_)
        wakeAt = std::min(wakeAt, now + ClosedPoll);

    pollfd fds[2] = {{wake_[0], POLLIN, 0}, {master_, POLLIN, 0}};
    timespec timeout{};
    if (wakeAt > now) {
        const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(wakeAt - now);
        timeout.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
        timeout.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
    }
    ppoll(fds, peerOpen_ ? 2 : 1, wakeAt == Clock::time_point::max() ? nullptr : &timeout, nullptr);
    const bool hungUp = peerOpen_ && (fds[1].revents & (POLLHUP | POLLERR)) != 0;
    Pump(hungUp);
    Deliver(Clock::now());
}

// Steps until when. False once the device stops or its pty is gone.
bool Simulator::WaitUntil(Clock::time_point when)
{
    while (!stopping_ && master_ >= 0 && Clock::now() < when)
        Step(when);
    return !stopping_ && master_ >= 0;
}

// Reads what has arrived and notes whether the port is open on the other side.
// hungUpMeanwhile tells of a close that a quick reopen may already hide.
void Simulator::Pump(bool hungUpMeanwhile)
{
    char buffer[4097];
    for (;;) {
        // Bytes are still there after the other side has closed; then EIO.
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        if (!peerOpen_) {
            peerOpen_ = true;
            Record(SimEvent::Kind::Opened);
        }
        if (buffer[0] == TIOCPKT_DATA)
            TakeIn(buffer + 1, static_cast<std::size_t>(n - 1), Clock::now());
        else if ((buffer[0] & TIOCPKT_FLUSHWRITE) != 0)
            Flushed(Clock::now());
    }
    pollfd fd = {master_, 0, 0};
    poll(&fd, 1, 0);
    const bool hungUp = (fd.revents & (POLLHUP | POLLERR)) != 0;
    if ((hungUp || hungUpMeanwhile) && peerOpen_) {
        peerOpen_ = false;
        committed_ = wire_.size();
        Record(SimEvent::Kind::Closed);
    }
    if (!hungUp && !peerOpen_) {
        peerOpen_ = true;
        Record(SimEvent::Kind::Opened);
    }
}

// Bytes the other side wrote go on the line, one byte time each after the
// line is free.
void Simulator::TakeIn(const char *bytes, std::size_t count, Clock::time_point now)
{
    if (wireNext_ == wire_.size()) {
        wire_.clear();
        wireNext_ = committed_ = 0;
        wirePace_ = {std::max(now, wireFree_) + ByteTime, ByteTime};
    }
    wire_.append(bytes, count);
    Deliver(now);
}

// Hands the device the received bytes that have come through by now.
void Simulator::Deliver(Clock::time_point now)
{
    const bool paced = paced_;
    const std::size_t due = paced ? wirePace_.DueBy(now, wire_.size()) : wire_.size();
    if (due <= wireNext_)
        return;
    wireFree_ = paced ? wirePace_.Due(due - 1) : now;
    for (; wireNext_ < due; ++wireNext_)
        TakeByte(wire_[wireNext_]);
}

// The other side flushed its output: what is still on the line is lost.
void Simulator::Flushed(Clock::time_point now)
{
    Deliver(now);
    wire_.resize(std::max(wireNext_, committed_));
}

void Simulator::TakeByte(char byte)
{
    pending_ += byte;
    if (byte == '\n' || pending_.size() >= LongestLine) {
        Record(SimEvent::Kind::Line, pending_);
        lines_.emplace_back(pending_, Clock::now());
        pending_.clear();
    }
}

// Byte k of each part of the reply goes out k byte gaps after the part's
// start: the turn-around, or the end of the pause before the second part.
void Simulator::Send(const Reply &reply)
{
    const Text &bytes = reply.bytes;
    const std::size_t end = std::min(bytes.size(), reply.hangUpBefore);
    const std::size_t pauseAt = std::min(end, reply.pauseBefore);
    std::chrono::nanoseconds gap = reply.byteGap;
    if (gap == gap.zero() && paced_)
        gap = ByteTime;
    lastWrite_ = {};
    longestPause_ = longestPause_.zero();

    if (!SendPaced(bytes.data(), pauseAt, {Clock::now() + TurnAround, gap}))
        return;
    if (pauseAt < end) {
        // Counted from the moment the first part is out, so that a late first
        // part never shortens the pause.
        const Clock::time_point resume = Clock::now() + (pauseAt == 0 ? TurnAround : Clock::duration::zero());
        if (!SendPaced(bytes.data() + pauseAt, end - pauseAt, {resume + reply.pause, gap}))
            return;
    }
    if (end < bytes.size()) {
        Record(SimEvent::Kind::Reply, bytes.substr(0, end), longestPause_);
        // What went out before is on the other side by the time the device
        // goes: a hang-up drops what the port has not read yet.
        if (!WaitUntil(Clock::now() + HangUpDelay))
            return;
        HangUp();
        return;
    }
    if (!bytes.empty())
        Record(SimEvent::Kind::Reply, bytes, longestPause_);
    if (reply.removeLinkAfter)
        RemoveLink();
}

// Writes each byte at its deadline, every overdue one in the same write.
bool Simulator::SendPaced(const char *bytes, std::size_t count, const Pace &pace)
{
    std::size_t sent = 0;
    while (sent < count) {
        if (!WaitUntil(pace.Due(sent)))
            return false;
        // At least the byte waited for: its deadline has passed.
        const std::size_t due = std::max(pace.DueBy(Clock::now(), count), sent + 1);
        // What the port cannot take now is lost, as on a line nobody reads.
        [[maybe_unused]] const ssize_t written = write(master_, bytes + sent, due - sent);
        const Clock::time_point now = Clock::now();
        if (lastWrite_ != Clock::time_point{})
            longestPause_ = std::max<std::chrono::nanoseconds>(longestPause_, now - lastWrite_);
        lastWrite_ = now;
        sent = due;
    }
    return true;
}

// Closing the master hangs up whoever has the port open. The device then
// comes back on a new pty under the same name, like an adapter plugged in
// again.
void Simulator::HangUp()
{
    close(master_);
    master_ = -1;
    peerOpen_ = false;
    wire_.clear();
    wireNext_ = committed_ = 0;
    pending_.clear();
    lines_.clear();

    std::string slave;
    std::string error;
    const int master = OpenRawPty(slave, error);
    {
        std::lock_guard lock(mutex_);
        if (master < 0) {
            error_ = error;
        } else {
            master_ = master;
            const std::string old = slavePath_;
            slavePath_ = slave;
            if (linked_ && !RetargetLink(linkPath_, slave)) {
                RemoveLinkTo(linkPath_, old);
                linked_ = false;
            }
        }
    }
    Record(SimEvent::Kind::HungUp, slave);
}
