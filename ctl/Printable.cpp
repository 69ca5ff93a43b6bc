/*
 * Makes text safe to show on a terminal. Escaped walks UTF-8 byte by byte: it keeps well-formed
 * sequences and writes C0, DEL, C1 and any byte that begins no complete sequence as \xHH.
 * Printable and PrintableLine differ only in whether CR and LF become \r and \n. DeviceText
 * instead decodes GBK to UTF-16 and escapes by code unit.
 */
#include "ctl/Printable.h"

#include "host/Encoding.h"
#include "host/Utf8.h"

#include <algorithm>
#include <cstdio>

namespace {

// The length of the UTF-8 sequence a byte begins; 0 for a byte that begins
// none.
size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 would only begin overlong forms, so they count as no lead, like the
    // continuation bytes 0x80 to 0xBF and any byte from 0xF5 up.
    if (lead >= 0xC2 && lead < 0xE0)
        return 2;
    if (lead >= 0xE0 && lead < 0xF0)
        return 3;
    return lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
}

std::string Escaped(const std::string &utf8, bool oneLine)
{
    const auto byte = [&utf8](size_t i) { return static_cast<unsigned char>(utf8[i]); };
    std::string shown;
    size_t i = 0;
    while (i < utf8.size()) {
        if (oneLine && (utf8[i] == '\r' || utf8[i] == '\n')) {
            shown += utf8[i] == '\r' ? "\\r" : "\\n";
            ++i;
            continue;
        }
        size_t length = SequenceLength(byte(i));
        // A short or broken sequence drops to length 0, so only its lead is escaped and the scan
        // resumes at the next byte: E2 41 gives \xE2 then A.
        for (size_t k = 1; k < length; ++k) {
            if (i + k >= utf8.size() || (byte(i + k) & 0xC0) != 0x80)
                length = 0;
        }
        // C1 controls, U+0080 to U+009F, are C2 80 to C2 9F.
        const bool control = byte(i) < 0x20 || byte(i) == 0x7F || (length == 2 && byte(i) == 0xC2 && byte(i + 1) < 0xA0);
        if (length == 0 || control) {
            // A C1 control keeps length 2, so both its bytes are escaped: C2 85 gives \xC2\x85.
            for (size_t k = 0; k < std::max<size_t>(length, 1); ++k) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(byte(i + k)));
                shown += escaped;
            }
            i += std::max<size_t>(length, 1);
        } else {
            shown.append(utf8, i, length);
            i += length;
        }
    }
    return shown;
}

} // namespace

std::string Printable(const std::string &utf8)
{
    return Escaped(utf8, false);
}

std::string PrintableLine(const std::string &utf8)
{
    return Escaped(utf8, true);
}

std::string DeviceText(const Text &bytes)
{
    std::string shown;
    std::u16string plain;
    for (const char16_t c : GbkToUtf16(bytes)) {
        const bool control = c < 0x20 && c != u'\r' && c != u'\n' && c != u'\t';
        if (!control && c != 0x7F && (c < 0x80 || c >= 0xA0)) {
            plain.push_back(c);
            continue;
        }
        // The plain run is flushed before each escape, so the output keeps the order of the input.
        shown += Utf16ToUtf8(plain);
        plain.clear();
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, control ? "\\x%02X" : "\\u%04X", unsigned(c));
        shown += escaped;
    }
    return shown + Utf16ToUtf8(plain);
}
