/*
 * Ends the process from the signal handler until interruptions are deferred, then turns each
 * signal into one byte on a non-blocking self-pipe. The pipe's read end is the handle the event
 * loop waits on, and TakeInterruption reads one byte from it.
 */
#include "ctl/Interruptions.h"

#include <csignal>
#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

namespace {

int Pipe[2] = {-1, -1};
// Read inside the handler, hence volatile sig_atomic_t.
volatile sig_atomic_t Deferred = 0;

void Interrupted(int signal)
{
    if (Deferred == 0) {
        static const char said[] = "tq5520ctl: interrupted\n";
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, said, sizeof said - 1);
        // Only async-signal-safe calls are made here: write, then _exit rather than exit, so no
        // atexit handlers run.
        _exit(128 + signal);
    }
    const unsigned char number = static_cast<unsigned char>(signal);
    // If the pipe is full, the write fails instead of blocking the handler, and the byte is
    // dropped.
    [[maybe_unused]] const ssize_t written = write(Pipe[1], &number, 1);
}

} // namespace

WaitHandle InstallInterruptions()
{
    if (Pipe[0] < 0 && pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
    // SIGQUIT (Ctrl-\) too: its core dump would leave the device in setting mode.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction found{};
        if (sigaction(signal, nullptr, &found) == 0 && found.sa_handler == SIG_IGN)
            continue;
        struct sigaction action{};
        action.sa_handler = Interrupted;
        // With SA_RESTART, calls the handler interrupts resume instead of failing with EINTR.
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
    return Pipe[0];
}

void DeferInterruptions()
{
    Deferred = 1;
}

int TakeInterruption()
{
    unsigned char signal = 0;
    // The read end is non-blocking, so an empty pipe gives 0.
    return Pipe[0] >= 0 && read(Pipe[0], &signal, 1) == 1 ? signal : 0;
}

void FinishInterruptions() {}

void DeviceInSettingMode(bool) {}
