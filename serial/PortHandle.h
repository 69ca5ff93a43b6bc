#pragma once

#include "serial/LineSettings.h"

#include <chrono>
#include <memory>
#include <string>

#include <sys/types.h>
#include <termios.h>

class LockFile;

// The operating system's side of one open serial port (POSIX: a descriptor
// in raw mode). A Windows build puts CreateFile, SetCommState and overlapped
// reads and writes behind the same members.
class PortHandle
{
public:
    using Clock = std::chrono::steady_clock;

    PortHandle();
    ~PortHandle();
    PortHandle(const PortHandle &) = delete;
    PortHandle &operator=(const PortHandle &) = delete;

    // Opens the device exclusively (its lock file, flock and the kernel's
    // exclusive mode; a port another program holds in any of these is not
    // opened), raw, with the settings, no flow control
    // of any kind and RTS on, and discards pending input and output. False
    // leaves it closed.
    bool Open(const std::string &path, const LineSettings &settings);
    // Gives the line back as it was found and closes. Output still queued in
    // the driver goes out.
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // The descriptor the reader waits on; -1 when closed.
    int Handle() const { return m_fd; }
    // The device number of what was opened.
    dev_t DeviceNumber() const;

    // Writes every byte unless the deadline passes first.
    bool Write(const std::string &bytes, Clock::time_point deadline);
    // Waits until the driver has nothing left to send and the time the bytes
    // take on the line has passed (a pseudo-terminal reports nothing queued at
    // once). False when the deadline passes first.
    bool WaitUntilSent(Clock::time_point earliest, Clock::time_point deadline);
    // Drops what the driver has received and nobody has read yet.
    void DiscardInput();

private:
    int m_fd = -1;
    termios m_found{};
    std::unique_ptr<LockFile> m_lock;
};
