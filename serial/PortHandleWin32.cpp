#include "serial/PortHandle.h"

#include "host/HandleWait.h"

#include <algorithm>

#include <windows.h>

namespace {

using Clock = PortHandle::Clock;

DWORD MillisecondsUntil(Clock::time_point when)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
    return DWORD(std::clamp<long long>(left, 0, 60'000));
}

bool MakeRaw(DCB &dcb, const LineSettings &line)
{
    static const BYTE parities[] = {NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY};
    static const BYTE stopBits[] = {ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS};
    if (line.BaudRate <= 0 || line.DataBits < 5 || line.DataBits > 8 || line.Parity < 0 || line.Parity > 4 ||
        line.StopBits < 1 || line.StopBits > 3)
        return false;
    dcb.BaudRate = DWORD(line.BaudRate);
    dcb.ByteSize = BYTE(line.DataBits);
    dcb.Parity = parities[line.Parity];
    dcb.StopBits = stopBits[line.StopBits - 1];
    dcb.fBinary = TRUE;
    dcb.fParity = line.Parity != 0;
    // No flow control of any kind, RTS held on; DTR stays as the driver has it.
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    return true;
}

// Wide, for COM numbers above 9 the device namespace is needed anyway.
std::wstring Wide(const std::string &path)
{
    return std::wstring(path.begin(), path.end());
}

} // namespace

PortHandle::PortHandle() = default;

PortHandle::~PortHandle()
{
    Close();
}

bool PortHandle::Open(const std::string &path, const LineSettings &settings, bool)
{
    Close();
    m_failure = {};
    // No sharing: a port another program has open fails here, and nobody
    // else gets it while it is open.
    const HANDLE port = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE)
        return Failed(OpenFailureFor(int(GetLastError())));
    m_port = port;
    auto found = std::make_unique<DCB>();
    found->DCBlength = sizeof(DCB);
    if (!GetCommState(port, found.get()))
        return Failed(OpenFailureFor(int(GetLastError())));
    DCB raw = *found;
    if (!MakeRaw(raw, settings))
        return Failed({PortProblem::SettingsRefused, 0});
    if (!SetCommState(port, &raw))
        return Failed({PortProblem::SettingsRefused, int(GetLastError())});
    // A read waits for the first byte and ends 1 ms after the last one
    // that came; writes are bounded by the caller's deadline instead of by
    // time-outs. (Wine waits on an empty port also with the documented
    // return-at-once settings, and its WaitCommEvent wakes hundreds of times
    // a second, so neither is used.)
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = 1;
    if (!SetCommTimeouts(port, &timeouts))
        return Failed(OpenFailureFor(int(GetLastError())));
    PurgeComm(port, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
    m_found = std::move(found);
    return true;
}

bool PortHandle::Failed(PortFailure failure)
{
    if (m_port != nullptr)
        CloseHandle(HANDLE(m_port));
    m_port = nullptr;
    m_failure = failure;
    return false;
}

void PortHandle::Close()
{
    if (m_port == nullptr)
        return;
    SetCommState(HANDLE(m_port), m_found.get());
    CloseHandle(HANDLE(m_port));
    m_port = nullptr;
    m_found.reset();
}

bool PortHandle::IsOpen() const
{
    return m_port != nullptr;
}

WaitHandle PortHandle::Handle() const
{
    return m_port != nullptr ? WaitHandle(m_port) : -1;
}

dev_t PortHandle::DeviceNumber() const
{
    return 0;
}

bool PortHandle::Write(const std::string &bytes, Clock::time_point deadline)
{
    if (m_port == nullptr)
        return false;
    if (bytes.empty())
        return true;
    OVERLAPPED write{};
    write.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (write.hEvent == nullptr)
        return false;
    DWORD written = 0;
    bool done = WriteFile(HANDLE(m_port), bytes.data(), DWORD(bytes.size()), nullptr, &write);
    if (!done && GetLastError() == ERROR_IO_PENDING) {
        // The write ends when the driver has taken the bytes, or it is
        // abandoned at the deadline.
        if (WaitForSingleObject(write.hEvent, MillisecondsUntil(deadline)) != WAIT_OBJECT_0)
            CancelIoEx(HANDLE(m_port), &write);
        done = true;
    }
    done = done && GetOverlappedResult(HANDLE(m_port), &write, &written, TRUE) && written == bytes.size();
    CloseHandle(write.hEvent);
    return done;
}

bool PortHandle::WaitUntilSent(Clock::time_point earliest, Clock::time_point deadline)
{
    // The driver's queue is asked once the bytes should be out; whatever it
    // still holds is waited out by the time it takes on the line.
    for (Clock::time_point next = earliest;;) {
        // On the thread's timer, which ends on time: a sleep ends on the
        // system's clock tick, up to 15.6 ms late.
        while (Clock::now() < std::min(next, deadline))
            WaitForHandles({}, std::min(next, deadline));
        DWORD errors = 0;
        COMSTAT status{};
        if (m_port == nullptr || !ClearCommError(HANDLE(m_port), &errors, &status))
            return false;
        if (status.cbOutQue == 0)
            return true;
        if (Clock::now() >= deadline)
            return false;
        // Looked at again after about the time the rest takes at 9600 baud.
        next = Clock::now() + std::chrono::milliseconds(std::max<DWORD>(1, status.cbOutQue));
    }
}

void PortHandle::DiscardInput()
{
    if (m_port != nullptr)
        PurgeComm(HANDLE(m_port), PURGE_RXCLEAR);
}
