#include "serial/LineSettings.h"

std::chrono::microseconds TransmissionTime(const LineSettings &settings, std::size_t bytes)
{
    if (settings.BaudRate <= 0)
        return std::chrono::microseconds(0);
    // One and a half stop bits are counted as two.
    const long long bitsPerByte = 1 + settings.DataBits + (settings.Parity != 0 ? 1 : 0) + (settings.StopBits == 1 ? 1 : 2);
    return std::chrono::microseconds(static_cast<long long>(bytes) * bitsPerByte * 1'000'000 / settings.BaudRate);
}
