#pragma once

#include "host/WaitHandle.h"
#include "serial/LineSettings.h"
#include "serial/PortFailure.h"

#include <chrono>
#include <memory>
#include <string>

#include <sys/types.h>

// The platform's state of an open port is the one thing that differs here.
#ifdef _WIN32
struct _DCB;
#else
#include <termios.h>
#endif

// The operating system's side of one open serial port: on POSIX a
// descriptor in raw mode (PortHandlePosix.cpp), on Windows a COM port opened
// with CreateFile for overlapped reads and writes (PortHandleWin32.cpp).
class PortHandle
{
public:
    using Clock = std::chrono::steady_clock;

    PortHandle();
    ~PortHandle();
    PortHandle(const PortHandle &) = delete;
    PortHandle &operator=(const PortHandle &) = delete;

    // Opens the device exclusively (on POSIX flock and the kernel's
    // exclusive mode; a port another program holds in either is not opened;
    // the lock file is the claim's, serial/PortClaim.h), raw, with the
    // settings, no flow control of any kind and RTS on, and discards pending
    // input and output. False leaves it closed, and Failure() says why.
    // leftovers: an exclusive mode found on the device was left by a program
    // that has ended (PortClaim::TakeOverLeftovers), and is cleared.
    bool Open(const std::string &path, const LineSettings &settings, bool leftovers = false);
    const PortFailure &Failure() const { return m_failure; }
    // Gives the line back as it was found and closes. Output still queued in
    // the driver goes out.
    void Close();
    bool IsOpen() const;

    // The descriptor or handle the reader reads; -1 when closed.
    WaitHandle Handle() const;
    // The device number of what was opened; 0 where there is none (Windows).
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
    // Closes what was opened so far and records why.
    bool Failed(PortFailure failure);

    PortFailure m_failure;
#ifdef _WIN32
    void *m_port = nullptr;          // the COM port's handle
    std::unique_ptr<_DCB> m_found;   // its settings as found, given back on close
#else
    int m_fd = -1;
    termios m_found{};
#endif
};
