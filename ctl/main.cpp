// tq5520ctl: the TQ-5520's configuration from the command line, for scripts
// and production benches.

#include "ctl/Arguments.h"
#include "ctl/DeviceCommands.h"
#include "host/PortDirectory.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>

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
    return RunDeviceCommand(request, ports, std::cout, std::cerr);
}
