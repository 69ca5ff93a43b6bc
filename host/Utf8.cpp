/*
 * Converts between UTF-8 and UTF-16 by hand, one code point at a time. Decoding reads the sequence
 * length from the lead byte and gathers six bits from each continuation byte. It writes code
 * points past U+FFFF as surrogate pairs. Encoding joins such pairs again before writing one to
 * four bytes.
 */
#include "host/Utf8.h"

std::u16string Utf8ToUtf16(const std::string &text)
{
    std::u16string out;
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = byte(i);
        // Leads 0x80 to 0xC1 and 0xF5 and above get length 0: these are continuation bytes,
        // two-byte overlong forms and leads past U+10FFFF.
        size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                      : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
        char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (size_t k = 1; k < length; ++k) {
            if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80) {
                length = 0;
                break;
            }
            // For E2 82 AC the code grows 0x02, then 0x82, then 0x20AC.
            code = (code << 6) | (byte(i + k) & 0x3F);
        }
        // Overlong forms, surrogates and what lies past U+10FFFF are no UTF-8.
        if (length == 0 || (length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code < 0xE000)) {
            out.push_back(u'\xFFFD');
            // Only the first byte is dropped, and the bytes after it are tried again, so each bad
            // byte gives one U+FFFD.
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            // U+1F600 gives 0xF600 after the subtraction, and so becomes D83D followed by DE00.
            out.push_back(char16_t(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(code));
        }
        i += length;
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code < 0xE000) {
            // A lone surrogate is then written as the three bytes EF BF BD.
            code = 0xFFFD; // a lone surrogate
        }
        if (code < 0x80) {
            out.push_back(char(code));
        } else if (code < 0x800) {
            out.push_back(char(0xC0 | (code >> 6)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(char(0xE0 | (code >> 12)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (code >> 18)));
            out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
    }
    return out;
}
