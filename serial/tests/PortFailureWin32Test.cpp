/*
 * Checks the same two mappings for Windows error codes, where one code can mean different things
 * at the two times. For example, ERROR_ACCESS_DENIED is the port in use when opening, but an
 * unplugged device once the port was open.
 */
#include "serial/PortFailure.h"

#include <gtest/gtest.h>

#include <windows.h>

TEST(PortFailure, FromWindowsErrors)
{
    const struct
    {
        DWORD error;
        // opening is what OpenFailureFor must give, and lost is what LossFor must give.
        PortProblem opening, lost;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, PortProblem::NoSuchPort, PortProblem::Unplugged},   // 2
        {ERROR_PATH_NOT_FOUND, PortProblem::NoSuchPort, PortProblem::Other},       // 3
        {ERROR_ACCESS_DENIED, PortProblem::InUse, PortProblem::Unplugged},         // 5
        {ERROR_SHARING_VIOLATION, PortProblem::InUse, PortProblem::Other},         // 32
        {ERROR_SEM_TIMEOUT, PortProblem::RemoteNotAnswering, PortProblem::Other},  // 121: Bluetooth, remote off
        {ERROR_GEN_FAILURE, PortProblem::DriverFault, PortProblem::DriverFault},   // 31
        {ERROR_DEVICE_NOT_CONNECTED, PortProblem::NotConnected, PortProblem::Unplugged}, // 1167
        {ERROR_DEVICE_REMOVED, PortProblem::NotConnected, PortProblem::Unplugged}, // 1617
        {ERROR_BAD_COMMAND, PortProblem::Other, PortProblem::Unplugged},           // 22
        {ERROR_OPERATION_ABORTED, PortProblem::Other, PortProblem::Unplugged},     // 995
        {ERROR_BROKEN_PIPE, PortProblem::Other, PortProblem::HungUp},              // 109: Wine's pty closed
        {ERROR_INVALID_FUNCTION, PortProblem::NotASerialPort, PortProblem::Other}, // 1
        {ERROR_INVALID_PARAMETER, PortProblem::Other, PortProblem::Other},         // 87
    };
    for (const auto &c : cases) {
        // Each code is cast to int both for the call and for the failure it must carry, so the
        // stored code must equal the DWORD given, and a failure streams that code.
        EXPECT_EQ(OpenFailureFor(int(c.error)), (PortFailure{c.opening, int(c.error)})) << c.error;
        EXPECT_EQ(LossFor(int(c.error)), (PortFailure{c.lost, int(c.error)})) << c.error;
    }
}
