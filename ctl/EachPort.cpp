/*
 * Runs one request on several ports at once. The ports are either all those present, filtered by
 * PortsOfAll, or the ones the request names. One thread per port calls WorkOnDevice, and its
 * DeviceResult goes into a vector guarded by a mutex, followed by raising the finished notice. The
 * calling thread waits on that notice and on the process's interruption handle together, printing
 * each result as a line as it arrives. An interruption is stored once and raises the stop notice
 * that every device's StopRequest watches. The threads are joined only after every port has been
 * reported.
 */
#include "ctl/EachPort.h"

#include "ctl/DeviceWork.h"
#include "ctl/DeviceLine.h"
#include "ctl/Interruptions.h"
#include "ctl/Printable.h"
#include "host/Notice.h"
#include "host/HandleWait.h"
#include "host/ports/PortDirectory.h"
#include "host/WatchedEvents.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

std::vector<int> PortsOfAll(const std::vector<ComPortEntry> &list, bool adaptersOnly,
                            std::map<int, std::string> *leftOut)
{
    std::vector<int> numbers;
    for (const ComPortEntry &entry : list) {
        // Numbers below 1 are skipped, and so is a number already kept, so each port appears at
        // most once.
        if (entry.PortNumber < 1 || std::find(numbers.begin(), numbers.end(), entry.PortNumber) != numbers.end())
            continue;
        // The first reason that applies wins, in this order: console, not openable, Bluetooth,
        // then (only with adaptersOnly) not an adapter. A console that is also Bluetooth is
        // reported as the console.
        const char *why = entry.Console   ? "it is the system's console"
                          : !entry.MayOpen ? "you may not open it"
                          : entry.Bluetooth
                              ? "it is a Bluetooth port, whose opening waits seconds for its remote device (give it "
                                "with --port to use it)"
                          : adaptersOnly && !entry.Adapter
                              ? "it is built into the machine, not a serial adapter (give it with --port to use it)"
                              : nullptr;
        // Without a leftOut map the reasons are dropped. With one, a number listed twice and left
        // out keeps its last reason.
        if (why == nullptr)
            numbers.push_back(entry.PortNumber);
        else if (leftOut != nullptr)
            (*leftOut)[entry.PortNumber] = "COM" + std::to_string(entry.PortNumber) + " (" + Printable(entry.DevicePath) +
                                           ") is left out: " + why;
    }
    return numbers;
}

std::vector<int> PortsForAll(PortDirectory &ports, bool adaptersOnly, std::map<int, std::string> *leftOut)
{
    std::vector<ComPortEntry> entries;
    ports.EnumerateComPorts(entries);
    return PortsOfAll(entries, adaptersOnly, leftOut);
}

// {3, 4} gives "COM3, COM4".
std::string PortNames(const std::vector<int> &numbers)
{
    std::string names;
    for (const int number : numbers)
        names += (names.empty() ? "COM" : ", COM") + std::to_string(number);
    return names;
}

int RunOnEachPort(const Request &request, const ConfigRecord &fromFile, PortDirectory &ports, WaitHandle interruptions,
                  std::ostream &out, std::ostream &err)
{
    std::map<int, std::string> leftOut;
    // With all ports, every port present is taken, adapter or not. Otherwise the request's numbers
    // are used as given, and leftOut stays empty.
    const std::vector<int> numbers = request.AllPorts ? PortsForAll(ports, false, &leftOut) : request.PortNumbers;
    for (const auto &[number, why] : leftOut)
        err << "tq5520ctl: " << why << "\n";
    if (numbers.empty()) {
        err << "tq5520ctl: no serial port is present\n";
        return PortUnavailable;
    }
    if (request.Wait) {
        err << "tq5520ctl: waiting up to " << request.Wait->count() / 1000.0 << " s for the devices on "
            << PortNames(numbers) << "; they may be switched on now\n" << std::flush;
    }

    // The one interruption the process gets is passed on to every device,
    // through a notice that stays raised.
    Notice stop;
    // 0 means no interruption yet. Take only reads the value, so every device sees the same
    // number.
    std::atomic<int> signal{0};
    const StopRequest stopRequest{stop.Handle(), [&signal] { return signal.load(); }};

    Notice finished;
    std::mutex mutex;
    std::vector<DeviceResult> results; // finished, not reported yet
    // The result is pushed under the lock before the notice is raised. So a result pushed after
    // the main loop has swapped the vector raises the notice again and is picked up in the next
    // round.
    const auto finish = [&](const DeviceResult &result) {
        {
            const std::lock_guard lock(mutex);
            results.push_back(result);
        }
        finished.Raise();
    };
    // The system may refuse a thread (a limit on processes): that port fails
    // before anything is sent to it, the others go on.
    const auto noThread = [](int number, const std::system_error &error) {
        DeviceResult result;
        result.PortNumber = number;
        result.Status = DeviceFailed;
        result.Message = "COM" + std::to_string(number) + " is left out: no thread could be made for it (" +
                         error.what() + ")";
        result.Started = result.Connected = result.Finished = std::chrono::steady_clock::now();
        return result;
    };
    // The threads capture these locals by reference. They must all be joined before the function
    // returns, which happens after the report loop.
    std::vector<std::thread> threads;
    for (const int number : numbers) {
        try {
            threads.emplace_back([&, number] {
                DeviceResult result;
                try {
                    const OwnEvents events;
                    // The messages are in the device's line.
                    std::ostringstream messages;
                    // A null out keeps the device from printing anything itself. Its messages are
                    // discarded here because the reason survives in result.Message, which
                    // DeviceLine prints.
                    result = WorkOnDevice(request, number, fromFile, ports, stopRequest, nullptr, messages);
                } catch (const std::system_error &error) {
                    result = noThread(number, error);
                }
                finish(result);
            });
        } catch (const std::system_error &error) {
            // The result is reported from this thread instead, so the count of reported ports
            // still reaches numbers.size().
            finish(noThread(number, error));
        }
    }

    int status = Done;
    size_t reported = 0;
    while (reported < numbers.size()) {
        // Each wait is bounded to an hour; when it runs out, the loop simply waits again.
        const auto until = std::chrono::steady_clock::now() + std::chrono::hours(1);
        const std::vector<bool> signalled = WaitForHandles({interruptions, finished.Handle()}, until);
        if (signalled[0]) {
            const int taken = TakeInterruption();
            int none = 0;
            // The exchange from 0 keeps only the first interruption. Later ones are taken and
            // dropped, and the stop notice is raised once.
            if (taken != 0 && signal.compare_exchange_strong(none, taken))
                stop.Raise();
        }
        if (!signalled[1])
            continue;
        // The notice is cleared before the swap. A result pushed between the two then leaves it
        // raised rather than waiting unseen.
        finished.Clear();
        std::vector<DeviceResult> taken;
        {
            const std::lock_guard lock(mutex);
            taken.swap(results);
        }
        for (const DeviceResult &result : taken) {
            out << DeviceLine(result, request.Json) << std::flush;
            // The highest status wins. For example, devices ending with 1 and 4 give 4, and an
            // interrupted device's 128 + n outranks both.
            status = std::max(status, result.Status);
        }
        reported += taken.size();
    }
    for (std::thread &thread : threads)
        thread.join();
    // This catches a write failure on any of the lines above, not just the last one.
    if (!out) {
        err << "tq5520ctl: the result could not be written\n";
        if (status == Done)
            status = DeviceFailed;
    }
    return status;
}
