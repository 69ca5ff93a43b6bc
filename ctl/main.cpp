// tq5520ctl: the TQ-5520's configuration from the command line, for scripts
// and production benches.

#include "ctl/Arguments.h"
#include "ctl/DeviceCommands.h"
#include "host/PortDirectory.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A signal is handed to the event loop through a pipe, so that the device can
// still be sent back to working mode before the program ends.
int Interruptions[2] = {-1, -1};

void Interrupted(int signal)
{
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(Interruptions[1], &number, 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    Request request;
    std::string error;
    if (!ParseArguments(std::vector<std::string>(argv + 1, argv + argc), request, error)) {
        std::fprintf(stderr, "tq5520ctl: %s\nSee tq5520ctl --help.\n", error.c_str());
        return BadInput;
    }
    switch (request.command) {
    case Request::Command::Help:
        std::fputs(Usage, stdout);
        return Done;
    case Request::Command::Version:
        std::printf("tq5520ctl %s\n", TQ5520_VERSION);
        return Done;
    default:
        break;
    }
    PortDirectory ports;
    if (request.command == Request::Command::Ports)
        return ListPorts(ports, std::cout);
    if (pipe2(Interruptions, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("tq5520ctl: pipe");
        return DeviceFailed;
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action{};
        action.sa_handler = Interrupted;
        sigaction(signal, &action, nullptr);
    }
    return RunDeviceCommand(request, ports, Interruptions[0], std::cout, std::cerr);
}
