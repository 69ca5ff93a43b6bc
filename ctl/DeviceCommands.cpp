#include "ctl/DeviceCommands.h"

#include "ctl/ConfigJson.h"
#include "ctl/DeviceWork.h"
#include "ctl/EachPort.h"
#include "host/Files.h"
#include "ctl/Interruptions.h"
#include "ctl/Printable.h"
#include "ctl/Station.h"
#include "host/ports/PortDirectory.h"
#include "trace/TraceWriter.h"

#include <cstdio>
#include <optional>
#include <system_error>

ExitStatus ListPorts(PortDirectory &ports, std::ostream &out)
{
    std::vector<ComPortEntry> entries;
    ports.EnumerateComPorts(entries);
    for (const ComPortEntry &entry : entries)
        out << "COM" << entry.PortNumber << "\t" << DeviceText(entry.Description) << "\t" << Printable(entry.DevicePath)
            << "\n";
    return Done;
}

bool CheckRequestFiles(const Request &request, ConfigRecord &fromFile, std::ostream &err)
{
    std::string error;
    if (!request.FromFile.empty()) {
        std::string bytes;
        if (!ReadWholeFile(request.FromFile, 1 << 20, bytes, error) || !ConfigurationFromJson(bytes, fromFile, error)) {
            err << "tq5520ctl: " << request.FromFile << ": " << error << "\n";
            return false;
        }
    }
    if (!request.OutFile.empty() && !CanWriteFile(request.OutFile, error)) {
        err << "tq5520ctl: " << request.OutFile << ": " << error << "\n";
        return false;
    }
    return true;
}

namespace {

// The trace's one message, from its writer's thread: one write, so that it
// stays a line of its own beside the others on the standard error.
void TellTraceStopped(const std::string &why)
{
    const std::string line = "tq5520ctl: the trace stops, it cannot be written: " + why + "; the work goes on\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace

int RunDeviceCommand(const Request &given, PortDirectory &ports, WaitHandle interruptions, std::ostream &out,
                     std::ostream &err)
{
    ConfigRecord fromFile;
    if (!CheckRequestFiles(given, fromFile, err))
        return BadInput;
    // The trace is had before anything is sent, and outlives every link.
    Request request = given;
    std::optional<TraceWriter> trace;
    if (!request.TraceFile.empty()) {
        trace.emplace(TellTraceStopped);
        std::string error;
        if (!trace->Start(request.TraceFile, "tq5520ctl", error)) {
            err << "tq5520ctl: " << request.TraceFile << ": cannot be written: " << error << "\n";
            return BadInput;
        }
        request.Trace = &*trace;
    }
    if (request.Command == Request::Kind::Station)
        return RunStation(request, fromFile, ports, interruptions, out, err);
    // From here on a device may enter setting mode: a signal must not end
    // the program before it is sent back.
    DeferInterruptions();
    if (request.SeveralPorts() || (request.Json && request.Command != Request::Kind::Read))
        return RunOnEachPort(request, fromFile, ports, interruptions, out, err);
    const StopRequest stop{interruptions, TakeInterruption};
    try {
        return WorkOnDevice(request, request.PortNumbers.front(), fromFile, ports, stop, &out, err).Status;
    } catch (const std::system_error &error) {
        // No thread for the port's reader: nothing was sent.
        err << "tq5520ctl: no thread could be made for the port (" << error.what() << ")\n";
        return DeviceFailed;
    }
}
