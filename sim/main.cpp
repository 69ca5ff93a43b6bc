// tq5520-sim: a TQ-5520 on a pseudo-terminal, for running the tool without
// the hardware.

#include "host/ports/PortDirectory.h"
#include "host/ports/PortFolder.h"
#include "sim/Simulator.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <poll.h>
#include <unistd.h>

namespace {

// Printed in full by --help or -h, after which the process exits with status 0 before any port is
// made.
const char *const Usage =
    "Usage: tq5520-sim [options]\n"
    "Simulates a TQ-5520 on a pseudo-terminal that the tool lists as a COM port.\n"
    "It answers +++@@@AAA=setting, =Ver, =? (its configuration), a configuration\n"
    "write (+++@@@AAA= and ten comma-separated fields) and =working, each ended\n"
    "by CR LF, at 9600 baud; any other line comes back as \"echo: <line>\".\n"
    "\n"
    "  --port N          serve as COMN (default: the lowest number that no port of\n"
    "                    this machine has)\n"
    "  --no-window       accept the setting command at any time; by default it is\n"
    "                    accepted only within 5 s of power-on, as by the device\n"
    "  --unpaced         answer each line at once in one piece and take in received\n"
    "                    bytes as they come; by default both go at 9600 baud's pace,\n"
    "                    and what the tool flushes before it is through is lost\n"
    "  --config RECORD   the stored configuration, ten comma-separated fields\n"
    "                    (default " "9600,none,9600,none,9600,none,9600,none,1000,500)\n"
    "  --misbehave KIND  answer wrongly, one of:\n"
    "                      silent    answer nothing\n"
    "                      capital   answer the setting command with \"Setting\"\n"
    "                      noprefix  configuration reply without \"+++@@@AAA=\"\n"
    "                      noconfig  answer setting and version, not the configuration read\n"
    "                      cut       a 300 ms pause in the middle of each reply\n"
    "                      long      replies of 300 bytes\n"
    "                      binary    zero bytes and bytes 0x80..0xFF inside replies\n"
    "                      trickle   10 ms between the bytes of a reply\n"
    "                      hangup    hang up 200 ms after the first half of a reply (the\n"
    "                                port comes back)\n"
    "                      unlink    remove the port's link after the first reply\n"
    "                      nowrite   answer a configuration write but keep the old one\n"
    "  --help            show this text\n"
    "\n"
    "Press Enter (or send SIGUSR1) to power the device on again, which restarts\n"
    "its 5 s connect window. Ctrl-C or SIGTERM ends it and removes the port.\n";

// Turns raw line bytes into one printable line: CR, LF and backslash become \r, \n and \\, other
// control bytes and every byte from 0x7F up become \xHH (a zero byte prints as \x00, byte 0x80 as
// \x80). Reading each byte as unsigned char makes high bytes compare above 0x7F instead of as
// negative values.
std::string Printable(const Text &text)
{
    std::string out;
    for (const unsigned char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c >= 0x7F) {
            // "\x", two hex digits and the terminating zero need five chars; eight leave room.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Writes one event as one stdout line. main hands it each event that TakeLog returns, and TakeLog
// empties the log, so each event is printed once.
void Print(const SimEvent &event)
{
    switch (event.kind) {
    case SimEvent::Kind::Opened:
        std::printf("tq5520-sim: port opened\n");
        break;
    case SimEvent::Kind::Closed:
        std::printf("tq5520-sim: port closed\n");
        break;
    case SimEvent::Kind::Line:
        std::printf("tq5520-sim: received \"%s\"\n", Printable(event.text).c_str());
        break;
    case SimEvent::Kind::Reply:
        std::printf("tq5520-sim: sent     \"%s\"\n", Printable(event.text).c_str());
        // A pause that long ends a reply on the other side: said, so that it
        // is not taken for the reader's fault.
        if (event.longestPause >= std::chrono::milliseconds(40))
            std::printf("tq5520-sim: paused %.1f ms inside that reply\n",
                        std::chrono::duration<double, std::milli>(event.longestPause).count());
        break;
    // The event's text is the slave path the device serves on after the hang-up, so the user sees
    // where it moved.
    case SimEvent::Kind::HungUp:
        std::printf("tq5520-sim: hung up; serving again on %s\n", event.text.c_str());
        break;
    }
}

// Applies options to sim as they are read, left to right, so a repeated option's last value wins.
// port and window go back to main, which needs them for the link number and its own messages. On
// false the reason is already on stderr and main exits with 2. An option that needs a value but
// comes last, such as a bare --port, fails the hasValue test and falls through to the
// unknown-or-incomplete message.
bool ParseArguments(int argc, char **argv, Simulator &sim, int &port, bool &window)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--help" || option == "-h") {
            std::fputs(Usage, stdout);
            std::exit(0);
        } else if (option == "--no-window") {
            sim.SetConnectWindow(false);
            window = false;
        } else if (option == "--unpaced") {
            sim.SetPaced(false);
        } else if (option == "--port" && hasValue) {
            char *end = nullptr;
            // end marks where parsing stopped, so "7x" fails the *end check. An empty value parses
            // as 0 and fails the range check, which keeps 0 free to mean "pick the lowest free
            // number".
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 1 || value > 255) {
                std::fprintf(stderr, "tq5520-sim: --port wants a number from 1 to 255\n");
                return false;
            }
            port = static_cast<int>(value);
        } else if (option == "--config" && hasValue) {
            sim.SetConfig(argv[++i]);
        } else if (option == "--misbehave" && hasValue) {
            Misbehaviour m;
            if (!MisbehaviourFromName(argv[++i], m)) {
                std::fprintf(stderr, "tq5520-sim: unknown misbehaviour \"%s\" (see --help)\n", argv[i]);
                return false;
            }
            sim.SetMisbehaviour(m);
        } else {
            std::fprintf(stderr, "tq5520-sim: unknown or incomplete option \"%s\" (see --help)\n", option.c_str());
            return false;
        }
    }
    return true;
}

// A line on a terminal powers the device on again. False once the terminal
// cannot be read (closed, or this process runs in the background).
bool PowerButtonPressed(bool &watching)
{
    // Once a read has failed, watching stays false and stdin is not polled again for the rest of
    // the run.
    if (!watching)
        return false;
    // A zero timeout makes poll a check, not a wait, so the main loop's 100 ms sigtimedwait stays
    // its only pause.
    pollfd fd = {STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0)
        return false;
    // Up to 256 bytes are read and dropped per call. One Enter counts as one press; a longer burst
    // counts once per read.
    char buffer[256];
    // 0 means end of file (the terminal closed). A read from the background fails because main
    // ignores SIGTTIN. Either case ends the watching.
    if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
        watching = false;
        return false;
    }
    return true;
}

// The lowest number that neither a port-folder link nor a serial device of
// this machine has: a tool already running keeps its devices' numbers and
// would not let a link take one of them.
int FreePortNumber()
{
    // Enumerates the present ports once, then counts up from 1 with no upper bound. access follows
    // the link, so a link left pointing at a vanished device counts as free. Example: with COM1
    // and COM3 present and no links, it returns 2.
    PortDirectory ports;
    std::vector<ComPortEntry> present;
    ports.EnumerateComPorts(present);
    for (int n = 1;; ++n) {
        const bool taken = std::any_of(present.begin(), present.end(), [n](const ComPortEntry &e) { return e.PortNumber == n; });
        if (!taken && access(PortLinkPath(n).c_str(), F_OK) != 0)
            return n;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Line buffering makes each printed line reach a pipe or file at once, not when the buffer
    // fills.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    Simulator sim;
    int port = 0;
    bool window = true;
    if (!ParseArguments(argc, argv, sim, port, window))
        return 2;

    // The signals are taken in this loop; the device's thread inherits the
    // mask, so none of them lands there.
    sigset_t signals;
    sigemptyset(&signals);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) {
        // A shell starts a background job with SIGINT ignored, and an ignored
        // signal never arrives here.
        std::signal(s, SIG_DFL);
        sigaddset(&signals, s);
    }
    // Must come before Start creates the device's thread. The blocked signals stay pending for
    // sigtimedwait below instead of taking their default action.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A write whose reader has gone then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    // A background read of the terminal then fails instead of stopping the process, and
    // PowerButtonPressed turns that failure into no longer watching.
    std::signal(SIGTTIN, SIG_IGN);

    // Resolved here so that the machine's enumerated serial devices are avoided too, not only
    // existing links.
    if (port == 0)
        port = FreePortNumber();
    if (!sim.Start(port)) {
        std::fprintf(stderr, "tq5520-sim: %s\n", sim.Error().c_str());
        return 1;
    }
    std::printf("tq5520-sim: serving COM%d on %s (link %s)\n", sim.PortNumber(), sim.SlavePath().c_str(),
                sim.LinkPath().c_str());
    if (window)
        std::printf("tq5520-sim: connect within 5 s of power-on; press Enter or send SIGUSR1 to pid %d to power it "
                    "on again\n",
                    static_cast<int>(getpid()));

    // stdin is watched only when it is a terminal; a file or pipe on stdin is never read.
    bool watchingTerminal = isatty(STDIN_FILENO) != 0;
    for (;;) {
        // The 100 ms tick bounds how late events are printed and how long a key press goes unseen.
        const timespec tick = {0, 100'000'000};
        // On timeout sigtimedwait returns -1, which matches no signal, so the loop goes on to the
        // key check and the log.
        const int s = sigtimedwait(&signals, nullptr, &tick);
        if (s == SIGINT || s == SIGTERM || s == SIGHUP)
            break;
        if (s == SIGUSR1 || PowerButtonPressed(watchingTerminal)) {
            sim.PowerCycle();
            std::printf(window ? "tq5520-sim: powered on again; connect within 5 s\n"
                               : "tq5520-sim: powered on again\n");
        }
        for (const SimEvent &event : sim.TakeLog())
            Print(event);
    }
    // Stop comes before the last TakeLog, so events recorded while shutting down are still
    // printed.
    sim.Stop();
    for (const SimEvent &event : sim.TakeLog())
        Print(event);
    std::printf("tq5520-sim: stopped, COM%d removed\n", sim.PortNumber());
    return 0;
}
