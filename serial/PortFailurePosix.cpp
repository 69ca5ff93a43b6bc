#include "serial/PortFailure.h"

#include <cerrno>

PortFailure OpenFailureFor(int systemError)
{
    switch (systemError) {
    case ENOENT:
    case ENOTDIR: return {PortProblem::NoSuchPort, systemError};
    // The kernel's exclusive mode, flock, a lock file.
    case EBUSY:
    case EWOULDBLOCK: return {PortProblem::InUse, systemError};
    // Not in the group dialout.
    case EACCES:
    case EPERM: return {PortProblem::NoPermission, systemError};
    case EIO: return {PortProblem::DriverFault, systemError};
    // A device node whose device is gone.
    case ENXIO:
    case ENODEV: return {PortProblem::NotConnected, systemError};
    case ENOTTY: return {PortProblem::NotASerialPort, systemError};
    default: return {PortProblem::Other, systemError};
    }
}

PortFailure LossFor(int systemError)
{
    switch (systemError) {
    // A terminal whose other side closed, or that was hung up.
    case 0:
    case EIO: return {PortProblem::HungUp, systemError};
    case ENXIO:
    case ENODEV: return {PortProblem::Unplugged, systemError};
    default: return {PortProblem::Other, systemError};
    }
}
