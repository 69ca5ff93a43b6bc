/*
 * Times one click's exchanges against a simulator of its own, through the pty that the simulator
 * provides. For each command it waits the reopen pause, reopens the port in place, drops stale end
 * signals and pending input, writes the command, waits out the bytes' send time, and then polls
 * the BareReader in StepMs steps for the reply's end. The result is the elapsed milliseconds, or
 * -1 when the simulator's log shows a reply that paused for at least SilenceMs.
 */
#include "BareClient.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

int OpenRaw(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios settings{};
    if (fd < 0 || tcgetattr(fd, &settings) != 0)
        Fail("the bare client could not open its pty");
    cfmakeraw(&settings);
    cfsetispeed(&settings, B9600);
    cfsetospeed(&settings, B9600);
    tcsetattr(fd, TCSANOW, &settings);
    return fd;
}

} // namespace

BareClient::BareClient()
{
    m_sim.SetConnectWindow(false);
    // The simulator is started while this thread is raised, so the thread it starts can take that
    // priority; this thread is lowered again right after.
    const Raised raised = RaiseThisThread();
    const bool started = m_sim.Start();
    if (raised.raised)
        LowerThisThread();
    if (!started)
        Fail("the bare client's simulator: " + m_sim.Error());
    m_fd = OpenRaw(m_sim.SlavePath());
    m_reader = std::make_unique<BareReader>(m_fd);
}

// Opens the port again in place of the old descriptor, which the bare reader
// keeps watching: the same terminal, so it is woken as before.
void BareClient::Reopen()
{
    const int fd = OpenRaw(m_sim.SlavePath());
    // dup3 reuses the old descriptor number, so the BareReader's poll on that number now watches
    // the newly opened file.
    dup3(fd, m_fd, O_CLOEXEC);
    close(fd);
}

BareClient::~BareClient()
{
    m_reader.reset();
    close(m_fd);
    m_sim.Stop();
}

double BareClient::Click(const std::vector<Text> &commands, bool connecting)
{
    m_sim.ClearLog();
    const Clock::time_point start = Clock::now();
    if (connecting)
        PlainWait(ReopenMs);
    for (const Text &command : commands) {
        PlainWait(ReopenMs);
        Reopen();
        m_reader->DropEnds();
        tcflush(m_fd, TCIFLUSH);
        if (write(m_fd, command.data(), command.size()) != ssize_t(command.size()))
            Fail("the bare client could not send");
        PlainWait(double(command.size()) * ByteMs);
        Clock::time_point ended;
        // Each command gets at most 100 steps; a reply that never ends leaves the loop without any
        // failure.
        for (int step = 0; step < 100; ++step) {
            PlainWait(StepMs);
            if (m_reader->WaitForEnd(ended, std::chrono::milliseconds(0)))
                break;
        }
    }
    const double ms = MsBetween(start, Clock::now());
    for (const SimEvent &event : m_sim.Log()) {
        if (event.kind == SimEvent::Kind::Reply && event.longestPause >= std::chrono::milliseconds(int(SilenceMs)))
            return -1;
    }
    return ms;
}
