/*
 * Checks how an errno value maps to a port problem, once for a failed open and once for losing a
 * port that was open; in both cases the errno itself is kept in the failure.
 */
#include "serial/PortFailure.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(PortFailure, FromErrno)
{
    const struct
    {
        int error;
        // opening is what OpenFailureFor must give, and lost is what LossFor must give.
        PortProblem opening, lost;
    } cases[] = {
        {ENOENT, PortProblem::NoSuchPort, PortProblem::Other},
        {EBUSY, PortProblem::InUse, PortProblem::Other},
        {EWOULDBLOCK, PortProblem::InUse, PortProblem::Other},
        {EACCES, PortProblem::NoPermission, PortProblem::Other},
        {EPERM, PortProblem::NoPermission, PortProblem::Other},
        {EIO, PortProblem::DriverFault, PortProblem::HungUp},
        {ENXIO, PortProblem::NotConnected, PortProblem::Unplugged},
        {ENODEV, PortProblem::NotConnected, PortProblem::Unplugged},
        {ENOTTY, PortProblem::NotASerialPort, PortProblem::Other},
        {0, PortProblem::Other, PortProblem::HungUp}, // a read of nothing on a hang-up
        {EINVAL, PortProblem::Other, PortProblem::Other},
    };
    for (const auto &c : cases) {
        // Streaming the error names the failing case. EIO, for one, is a driver fault when opening
        // but a hang-up once the port is open.
        EXPECT_EQ(OpenFailureFor(c.error), (PortFailure{c.opening, c.error})) << c.error;
        EXPECT_EQ(LossFor(c.error), (PortFailure{c.lost, c.error})) << c.error;
    }
}
