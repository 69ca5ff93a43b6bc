#pragma once

#include "host/Text.h"
#include "serial/LineSettings.h"
#include "serial/Listeners.h"
#include "serial/PortClaim.h"
#include "serial/PortHandle.h"
#include "serial/PortReader.h"
#include "serial/PortTap.h"

class PortDirectory;

// The tool's one serial port. Settings are only stored; they take effect at
// the next Open. The port is read on a thread of its own; on the thread that
// made the unit, while it handles its events (ThreadEvents), every received
// byte comes out as one DataReceived, in arrival order, and LineSilent
// follows the last byte of each reply once no byte has arrived for 40 ms.
class SerialPortUnit
{
public:
    // Port numbers are looked up in ports, which must outlive the unit.
    explicit SerialPortUnit(PortDirectory &ports);
    ~SerialPortUnit();
    SerialPortUnit(const SerialPortUnit &) = delete;
    SerialPortUnit &operator=(const SerialPortUnit &) = delete;

    // A number below 1 is stored as 1.
    void SetPortNumber(int number);
    int PortNumber() const { return m_portNumber; }
    void SetBaudRate(int baud);
    void SetDataBits(int bits);
    void SetStopBits(int code); // 1 one, 2 one and a half, 3 two
    void SetParity(int code);   // 0 none, 1 odd, 2 even, 3 mark, 4 space
    const LineSettings &Settings() const { return m_settings; }

    // Closes first, then opens COMN exclusively with the stored settings and
    // discards pending input and output. Opens only the device that COMN
    // stands for; false leaves the port closed, with Failure().
    bool Open();
    // Why the last Open or Hold failed, or why the port was lost since it
    // opened; nothing after an Open that succeeded.
    const PortFailure &Failure() const { return m_failure; }
    // Stops the data events; received bytes not yet handed out are dropped.
    // A reply whose first bytes were handed out still ends as usual.
    void Close();

    // A session on the device, from connecting to the way back to working
    // mode, holds the port: the claim that keeps every other program off it
    // (serial/PortClaim.h) then lasts across Close and Open, so that the
    // pause before each exchange leaves nobody a gap. Holds nest: each Hold
    // that succeeded is ended by one Release. Opening another device while
    // held moves the claim to it. False, with Failure(), when COMN stands for
    // nothing or another program has it.
    bool Hold();
    void Release();
    bool IsOpen() const { return m_device.IsOpen(); }
    // Drops received bytes not yet handed out, writes the bytes and returns
    // once they have had the time to go out on the line, so that closing the
    // port afterwards never cuts them. False on a closed port or a failed
    // write.
    bool Send(const Text &bytes);

    // Told of every open, close, sent and received byte from now on
    // (serial/PortTap.h); nullptr: nobody. Once it returns, the one before
    // is told nothing more.
    void SetTap(PortTap *tap);

    Listeners<int> DataReceived; // the byte, 0 to 255
    Listeners<> LineSilent;

private:
    void Deliver();
    // The claim on the device at path, taken unless it is held already.
    bool Claim(const std::string &path);
    // Open's end when it failed: told, and false.
    bool OpenFailed();

    PortDirectory &m_ports;
    int m_portNumber = 1;
    LineSettings m_settings;
    PortHandle m_device;
    std::unique_ptr<PortClaim> m_claim; // while open or held
    int m_holds = 0;
    unsigned m_closes = 0;
    unsigned m_discards = 0;
    PortFailure m_failure;
    bool m_delivering = false;
    PortTap *m_tap = nullptr;
    PortReader m_reader;
};
