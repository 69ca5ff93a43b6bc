#pragma once

#include <string>

#include <sys/types.h>

// The lock file that serial programs on Linux agree on (minicom, lockdev,
// Qt's serial port and others): LCK..<device name> in the machine's lock
// folder, holding the holder's process id. Root ignores the kernel's
// exclusive mode, so without it two programs run as root could share a port.
//
// A lock file is another program's for as long as the process it names runs,
// however old the file. The lock folder is writable by every user, so what
// stands at the lock file's name is only read when it is a plain file: a FIFO
// there would block the reader until somebody writes to it. The file made
// here also carries an flock for as long as it is held, so that another copy
// of this tool sees it held even where it cannot see the process (another
// PID namespace), and two copies never both take over the same stale file.
class LockFile
{
public:
    // path: where the lock file goes; empty (no lock folder) locks nothing.
    explicit LockFile(std::string path);
    ~LockFile();
    LockFile(const LockFile &) = delete;
    LockFile &operator=(const LockFile &) = delete;

    // False when a running process holds the lock, when what stands at the
    // path is no plain file or names no process, or when the file cannot be
    // made; Failure() says which. A lock file whose process is gone is
    // removed first.
    bool Lock();
    // Removes the lock file, if it is still the one Lock() made.
    void Unlock();

    // After a failed Lock: why, for people ("it is in use by process 1234").
    const std::string &Failure() const { return m_failure; }
    // After Lock: the lock file found there named a process that had ended.
    bool TookOverStale() const { return m_tookOverStale; }

    // LCK..<device name> in the first usable lock folder; empty when there is
    // none. /dev/ttyUSB0 gives LCK..ttyUSB0, /dev/pts/3 LCK..pts_3.
    static std::string PathFor(const std::string &devicePath);

private:
    std::string m_path;
    int m_fd = -1; // the lock file made, kept open to know it again
    std::string m_failure;
    bool m_tookOverStale = false;
};
