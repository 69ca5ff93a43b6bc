// tq5520ctl: the TQ-5520's configuration from the command line, for scripts
// and production benches.

#include "ctl/Arguments.h"
#include "ctl/DeviceCommands.h"
#include "ctl/Interruptions.h"
#include "ctl/Platform.h"
#include "ctl/WholeLines.h"
#include "host/ports/PortDirectory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

int main(int argc, char **argv)
{
    // Installed before anything else; -1 means a pipe could not be made, and nothing has started
    // yet.
    const WaitHandle interruptions = InstallInterruptions();
    if (interruptions == -1) {
        std::perror("tq5520ctl: pipe");
        return DeviceFailed;
    }
    const std::vector<std::string> arguments = ProgramArguments(argc, argv);
    if (std::string why; !SystemRecentEnough(why)) {
        std::fprintf(stderr, "tq5520ctl: %s\n", why.c_str());
        return DeviceFailed;
    }
    // From here std::cerr goes out whole lines at a time until main returns, when the destructor
    // hands on any unfinished line.
    const WholeLines messages(std::cerr);
    Request request;
    std::string error;
    // The program's name, the first argument, is left out of parsing.
    if (!ParseArguments(std::vector<std::string>(arguments.begin() + 1, arguments.end()), request, error)) {
        std::fprintf(stderr, "tq5520ctl: %s\nSee tq5520ctl --help.\n", error.c_str());
        return BadInput;
    }
    switch (request.Command) {
    case Request::Kind::Help:
        std::fputs(Usage, stdout);
        // Help and version succeed only if standard output could be flushed; a failed flush is
        // reported as DeviceFailed.
        return std::fflush(stdout) == 0 ? Done : DeviceFailed;
    case Request::Kind::Version:
        std::printf("tq5520ctl %s\n", TQ5520_VERSION);
        return std::fflush(stdout) == 0 ? Done : DeviceFailed;
    default:
        break;
    }
    TellWhatThePortListLeavesOut();
    PortDirectory ports;
    if (request.Command == Request::Kind::Ports) {
        const ExitStatus status = ListPorts(ports, std::cout);
        // The list's own status counts only once the list has reached its reader; a failed flush
        // wins over it.
        if (!std::cout.flush()) {
            std::fprintf(stderr, "tq5520ctl: the list could not be written: %s\n", std::strerror(errno));
            return DeviceFailed;
        }
        return status;
    }
    const int status = RunDeviceCommand(request, ports, interruptions, std::cout, std::cerr);
    // Reached only on the device command path, after that command has returned.
    FinishInterruptions();
    return status;
}
