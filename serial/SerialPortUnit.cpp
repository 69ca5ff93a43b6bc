#include "serial/SerialPortUnit.h"

#include "host/Events.h"
#include "host/ports/PortDirectory.h"

#include <algorithm>

namespace {

// A write that the line does not take within this much more than the bytes
// need has failed.
constexpr std::chrono::seconds WriteMargin{1};

} // namespace

SerialPortUnit::SerialPortUnit(PortDirectory &ports) : m_ports(ports)
{
    ThreadEvents().Watch(m_reader.ReadyHandle(), [this] { Deliver(); });
}

SerialPortUnit::~SerialPortUnit()
{
    Close();
    ThreadEvents().Unwatch(m_reader.ReadyHandle());
}

void SerialPortUnit::SetPortNumber(int number) { m_portNumber = std::max(number, 1); }
void SerialPortUnit::SetBaudRate(int baud) { m_settings.BaudRate = std::max(baud, 0); }
void SerialPortUnit::SetDataBits(int bits) { m_settings.DataBits = bits; }
void SerialPortUnit::SetStopBits(int code) { m_settings.StopBits = std::clamp(code, 1, 3); }
void SerialPortUnit::SetParity(int code) { m_settings.Parity = std::clamp(code, 0, 4); }

bool SerialPortUnit::Open()
{
    Close();
    m_failure = {};
    const std::optional<PortTarget> target = m_ports.Resolve(m_portNumber);
    if (!target) {
        m_failure = {PortProblem::NoSuchPort, 0};
        return OpenFailed();
    }
    if (!Claim(target->DevicePath))
        return OpenFailed();
    bool opened = m_device.Open(target->DevicePath, m_settings, m_claim->TakeOverLeftovers());
    m_failure = m_device.Failure();
    // The number must still stand for what was opened: a device unplugged and
    // another one plugged in under its name meanwhile is never written to.
    if (opened && ((target->Device != 0 && m_device.DeviceNumber() != target->Device) ||
                   m_ports.Resolve(m_portNumber) != target)) {
        m_device.Close();
        m_failure = {PortProblem::NotConnected, 0};
        opened = false;
    }
    if (!opened) {
        if (m_holds == 0)
            m_claim.reset();
        return OpenFailed();
    }
    if (m_tap != nullptr)
        m_tap->Opened(target->DevicePath);
    m_reader.Watch(m_device.Handle());
    return true;
}

bool SerialPortUnit::OpenFailed()
{
    if (m_tap != nullptr)
        m_tap->OpenFailed(m_failure);
    return false;
}

void SerialPortUnit::Close()
{
    if (m_device.IsOpen()) {
        m_reader.Watch(-1);
        m_device.Close();
        m_reader.DiscardForClose();
        ++m_closes;
        if (m_tap != nullptr)
            m_tap->Closed();
    }
    if (m_holds == 0)
        m_claim.reset();
}

void SerialPortUnit::SetTap(PortTap *tap)
{
    m_tap = tap;
    m_reader.SetTap(tap);
}

bool SerialPortUnit::Hold()
{
    if (m_holds == 0) {
        const std::optional<PortTarget> target = m_ports.Resolve(m_portNumber);
        if (!target) {
            m_failure = {PortProblem::NoSuchPort, 0};
            return OpenFailed();
        }
        if (!Claim(target->DevicePath))
            return OpenFailed();
    }
    ++m_holds;
    return true;
}

void SerialPortUnit::Release()
{
    if (m_holds > 0 && --m_holds == 0 && !m_device.IsOpen())
        m_claim.reset();
}

bool SerialPortUnit::Claim(const std::string &path)
{
    if (m_claim && m_claim->DevicePath() == path)
        return true;
    // Taken before the one held goes: a port chosen while connected.
    auto claim = std::make_unique<PortClaim>();
    if (!claim->Take(path)) {
        m_failure = claim->Failure();
        return false;
    }
    m_claim = std::move(claim);
    return true;
}

bool SerialPortUnit::Send(const Text &bytes)
{
    if (!m_device.IsOpen())
        return false;
    if (bytes.empty())
        return true;
    // A reply still on its way from an earlier request must not be taken for
    // the answer to this one.
    m_reader.DiscardInput([this] { m_device.DiscardInput(); });
    ++m_discards;

    const PortHandle::Clock::time_point now = PortHandle::Clock::now();
    if (m_tap != nullptr)
        m_tap->Sent(now, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    const PortHandle::Clock::time_point sent = now + TransmissionTime(m_settings, bytes.size());
    const PortHandle::Clock::time_point deadline = sent + WriteMargin;
    return m_device.Write(bytes, deadline) && m_device.WaitUntilSent(sent, deadline);
}

// Bytes read while a handler runs are handed out by this same loop once it
// returns, so the order holds; a handler that waits in an event loop holds up
// the bytes after it (the events do not hand the ready handle to a wait
// inside its own handler).
void SerialPortUnit::Deliver()
{
    if (m_delivering)
        return;
    m_delivering = true;
    for (;;) {
        const std::vector<ReceiveQueue::Item> items = m_reader.Take();
        if (items.empty())
            break;
        const unsigned closes = m_closes;
        const unsigned discards = m_discards;
        for (const ReceiveQueue::Item &item : items) {
            switch (item.kind) {
            case ReceiveQueue::Kind::Byte:
                // A handler closed the port or sent a command meanwhile: the
                // rest had not been handed out, so it goes as well.
                if (closes == m_closes && discards == m_discards)
                    DataReceived(item.byte);
                break;
            case ReceiveQueue::Kind::ReplyEnd:
                LineSilent();
                break;
            case ReceiveQueue::Kind::HungUp:
                if (closes == m_closes) {
                    Close();
                    m_failure = m_reader.Loss();
                }
                break;
            }
        }
    }
    m_delivering = false;
}
