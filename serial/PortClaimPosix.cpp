/*
 * Claims a device on POSIX with its lock file, kept for the claim's life. A stale file taken over
 * is reported once.
 */
#include "serial/PortClaim.h"

#include "serial/LockFile.h"

PortClaim::PortClaim() = default;

PortClaim::~PortClaim() = default;

bool PortClaim::Take(const std::string &devicePath)
{
    // An empty path, when no lock folder exists, locks nothing and succeeds.
    auto lock = std::make_unique<LockFile>(LockFile::PathFor(devicePath));
    if (!lock->Lock()) {
        // Whatever keeps the lock file from being ours keeps the port.
        m_failure = {PortProblem::InUse, 0, lock->Failure()};
        return false;
    }
    m_leftovers = lock->TookOverStale();
    // A previous lock is replaced; its destructor unlocks it.
    m_lock = std::move(lock);
    m_devicePath = devicePath;
    return true;
}

bool PortClaim::TakeOverLeftovers()
{
    const bool leftovers = m_leftovers;
    m_leftovers = false;
    return leftovers;
}
