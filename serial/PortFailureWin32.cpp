#include "serial/PortFailure.h"

#include <windows.h>

PortFailure OpenFailureFor(int systemError)
{
    switch (DWORD(systemError)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return {PortProblem::NoSuchPort, systemError};
    // A COM port is opened by one handle at a time.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return {PortProblem::InUse, systemError};
    // Bluetooth's serial port waits for its remote device, then gives up.
    case ERROR_SEM_TIMEOUT: return {PortProblem::RemoteNotAnswering, systemError};
    case ERROR_GEN_FAILURE: return {PortProblem::DriverFault, systemError};
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_NOT_READY:
    case ERROR_DEVICE_REMOVED: return {PortProblem::NotConnected, systemError};
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED: return {PortProblem::NotASerialPort, systemError};
    default: return {PortProblem::Other, systemError};
    }
}

PortFailure LossFor(int systemError)
{
    switch (DWORD(systemError)) {
    // What a USB adapter's driver answers once it has been pulled out: the
    // read in flight is aborted, the next ones refused.
    case ERROR_OPERATION_ABORTED:
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_COMMAND:
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_FILE_NOT_FOUND: return {PortProblem::Unplugged, systemError};
    // A pipe or a pseudo-terminal (Wine's COM ports) whose other side closed.
    case ERROR_BROKEN_PIPE: return {PortProblem::HungUp, systemError};
    case ERROR_GEN_FAILURE: return {PortProblem::DriverFault, systemError};
    default: return {PortProblem::Other, systemError};
    }
}
