/*
 * Formats a TraceEvent as one text line: the UTC time with microseconds, the port or "-", the
 * kind's name, then details that depend on the kind. Bytes are written both quoted with escapes
 * and in hex, so a reader can check one against the other. TraceTime, QuotedBytes and HexBytes are
 * the pieces TraceLine puts together, and all hex digits come from the Digits table.
 */
#include "trace/TraceLine.h"

#include <cstdio>

namespace {

const char Digits[] = "0123456789ABCDEF";

const char *KindName(TraceEvent::Kind kind)
{
    switch (kind) {
    case TraceEvent::Kind::Start: return "START";
    case TraceEvent::Kind::Tx: return "TX";
    case TraceEvent::Kind::Rx: return "RX";
    case TraceEvent::Kind::Open: return "OPEN";
    case TraceEvent::Kind::NotOpen: return "NOTOPEN";
    case TraceEvent::Kind::Close: return "CLOSE";
    case TraceEvent::Kind::Silence: return "SILENCE";
    case TraceEvent::Kind::Cap: return "CAP";
    case TraceEvent::Kind::Begin: return "BEGIN";
    case TraceEvent::Kind::End: return "END";
    case TraceEvent::Kind::Offer: return "OFFER";
    }
    return "?";
}

} // namespace

std::string TraceTime(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    // Flooring to microseconds and then to days makes the time of day micros minus day, always in
    // [0, 24 h), even before 1970. For example, 12:00:00.1234567 gives .123456.
    const auto micros = floor<microseconds>(when);
    const auto day = floor<days>(micros);
    const year_month_day date{day};
    const hh_mm_ss time{micros - day};
    // The usual text is 27 characters, so this buffer leaves room to spare.
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%06dZ", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), int(time.hours().count()), int(time.minutes().count()),
                  int(time.seconds().count()), int(time.subseconds().count()));
    return text;
}

std::string QuotedBytes(std::string_view bytes)
{
    std::string quoted = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // CR, LF, the quote and the backslash are checked before the printable range, so they are
        // always escaped. Bytes 0x7F and 0xB0 become \x7F and \xB0.
        if (c == '\r')
            quoted += "\\r";
        else if (c == '\n')
            quoted += "\\n";
        else if (c == '"' || c == '\\')
            quoted += {'\\', c};
        else if (byte >= 0x20 && byte < 0x7F)
            quoted += c;
        else
            quoted += {'\\', 'x', Digits[byte >> 4], Digits[byte & 0xF]};
    }
    return quoted + "\"";
}

std::string HexBytes(std::string_view bytes)
{
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // High nibble first: the byte 0x2B becomes "2B".
        hex += Digits[byte >> 4];
        hex += Digits[byte & 0xF];
    }
    return hex;
}

std::string TraceLine(const TraceEvent &event, std::chrono::system_clock::time_point when)
{
    // A Port of 0 or less is written as "-". A Port of 7 is written as COM7.
    std::string line = TraceTime(when) + " " + (event.Port > 0 ? "COM" + std::to_string(event.Port) : "-") + " " +
                       KindName(event.What);
    switch (event.What) {
    case TraceEvent::Kind::Tx:
    case TraceEvent::Kind::Rx:
        // A Tx of "AT\r" gives: TX 3 "AT\r" 41540D.
        line += " " + std::to_string(event.Text.size()) + " " + QuotedBytes(event.Text) + " " + HexBytes(event.Text);
        break;
    case TraceEvent::Kind::Start:
    case TraceEvent::Kind::Open:
    case TraceEvent::Kind::NotOpen:
        line += " " + QuotedBytes(event.Text);
        break;
    case TraceEvent::Kind::Silence:
    case TraceEvent::Kind::Cap:
    case TraceEvent::Kind::Offer:
        // The second offer in a step gives "OFFER 2".
        line += " " + std::to_string(event.Number);
        break;
    case TraceEvent::Kind::Begin:
        line += " " + event.Text;
        break;
    case TraceEvent::Kind::End:
        // For example, "END Version Done".
        line += " " + event.Text + " " + event.Outcome;
        break;
    case TraceEvent::Kind::Close:
        // Close carries no details after its name.
        break;
    }
    return line + "\n";
}
