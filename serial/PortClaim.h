#pragma once

#include "serial/PortFailure.h"

#include <memory>
#include <string>

class LockFile;

// This program's claim on a serial device, apart from having it open: while
// it is held no other program that keeps to the same claim (another copy of
// this tool, and on POSIX minicom, lockdev's users and Qt's serial port),
// nor another claim in this program, gets the device, also while the port
// is closed, as it is for 200 ms before each exchange. POSIX: the device's
// lock file (serial/LockFile.h), held with flock; Windows: a named mutex for
// the port, which Wine honours too where it lets a COM port be opened twice.
class PortClaim
{
public:
    PortClaim();
    ~PortClaim();
    PortClaim(const PortClaim &) = delete;
    PortClaim &operator=(const PortClaim &) = delete;

    // Claims the device at path. False when something else holds it, with
    // Failure().
    bool Take(const std::string &devicePath);
    const std::string &DevicePath() const { return m_devicePath; }
    // After a failed Take: why; its detail names the holder where it can
    // ("it is in use by another program (process 1234, ...)").
    const PortFailure &Failure() const { return m_failure; }
    // The claim was taken over from a program that ended without giving it
    // up: what that program left on the device (the kernel's exclusive mode)
    // is nobody's. Told once.
    bool TakeOverLeftovers();

private:
    std::string m_devicePath;
    PortFailure m_failure;
    bool m_leftovers = false;
#ifdef _WIN32
    void *m_mutex = nullptr;
#else
    std::unique_ptr<LockFile> m_lock;
#endif
};
