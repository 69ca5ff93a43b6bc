#include "ctl/EachPort.h"

#include "ctl/DeviceCommands.h"
#include "ctl/DeviceLine.h"
#include "ctl/Interruptions.h"
#include "host/HandleWait.h"
#include "host/PortDirectory.h"
#include "host/WatchedEvents.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <sstream>
#include <thread>

std::vector<int> PortsOfAll(const std::vector<ComPortEntry> &list, std::vector<int> &leftOut)
{
    std::vector<int> numbers;
    for (const ComPortEntry &entry : list) {
        std::vector<int> &into = entry.Bluetooth ? leftOut : numbers;
        if (entry.PortNumber > 0 && std::find(into.begin(), into.end(), entry.PortNumber) == into.end())
            into.push_back(entry.PortNumber);
    }
    return numbers;
}

std::vector<int> PresentPorts(PortDirectory &ports, std::ostream *told)
{
    std::vector<ComPortEntry> entries;
    ports.EnumerateComPorts(entries);
    std::vector<int> bluetooth;
    const std::vector<int> numbers = PortsOfAll(entries, bluetooth);
    if (told != nullptr && !bluetooth.empty())
        *told << "tq5520ctl: --port all leaves out the Bluetooth " << (bluetooth.size() > 1 ? "ports " : "port ")
              << PortNames(bluetooth) << "; name a Bluetooth port to use it\n";
    return numbers;
}

std::string PortNames(const std::vector<int> &numbers)
{
    std::string names;
    for (const int number : numbers)
        names += (names.empty() ? "COM" : ", COM") + std::to_string(number);
    return names;
}

int RunOnEachPort(const Request &request, const Configuration &fromFile, PortDirectory &ports, WaitHandle interruptions,
                  std::ostream &out, std::ostream &err)
{
    const std::vector<int> numbers = request.allPorts ? PresentPorts(ports, &err) : request.portNumbers;
    if (numbers.empty()) {
        err << "tq5520ctl: no serial port is present\n";
        return PortUnavailable;
    }
    if (request.wait) {
        err << "tq5520ctl: waiting up to " << request.wait->count() / 1000.0 << " s for the devices on "
            << PortNames(numbers) << "; they may be switched on now\n" << std::flush;
    }

    // The one interruption the process gets is passed on to every device,
    // through a notice that stays raised.
    Notice stop;
    std::atomic<int> signal{0};
    const StopRequest stopRequest{stop.Handle(), [&signal] { return signal.load(); }};

    Notice finished;
    std::mutex mutex;
    std::vector<DeviceResult> results; // finished, not reported yet
    std::vector<std::thread> threads;
    for (const int number : numbers) {
        threads.emplace_back([&, number] {
            const OwnEvents events;
            // The messages are in the device's line.
            std::ostringstream messages;
            const DeviceResult result = WorkOnDevice(request, number, fromFile, ports, stopRequest, nullptr, messages);
            {
                const std::lock_guard lock(mutex);
                results.push_back(result);
            }
            finished.Raise();
        });
    }

    int status = Done;
    size_t reported = 0;
    while (reported < numbers.size()) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::hours(1);
        const std::vector<bool> signalled = WaitForHandles({interruptions, finished.Handle()}, until);
        if (signalled[0]) {
            const int taken = TakeInterruption();
            int none = 0;
            if (taken != 0 && signal.compare_exchange_strong(none, taken))
                stop.Raise();
        }
        if (!signalled[1])
            continue;
        finished.Clear();
        std::vector<DeviceResult> taken;
        {
            const std::lock_guard lock(mutex);
            taken.swap(results);
        }
        for (const DeviceResult &result : taken) {
            out << DeviceLine(result, request.json) << std::flush;
            status = std::max(status, result.status);
        }
        reported += taken.size();
    }
    for (std::thread &thread : threads)
        thread.join();
    if (!out) {
        err << "tq5520ctl: the result could not be written\n";
        if (status == Done)
            status = DeviceFailed;
    }
    return status;
}
