/*
 * Handles GBK text one character at a time: a byte of 0x80 or above starts a two-byte character,
 * and the byte after it is taken along with it. TextBetween is built on FindByCharacters.
 * TextToInt first narrows full-width forms, so full-width digits and signs read as ASCII.
 */
#include "host/TextHelpers.h"

#include <algorithm>
#include <limits>

namespace {

const Text ErrorText = "<\xB4\xED\xCE\xF3>"; // "<错误>"

bool IsLeadByte(char c)
{
    return static_cast<unsigned char>(c) >= 0x80;
}

// Full-width forms become their ASCII characters and the ideographic blank a
// blank, a character at a time so that a trail byte is never taken for a lead.
Text NarrowFullWidth(const Text &text)
{
    Text out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        // A lead byte at the very end has no trail byte and is copied as it is.
        if (!IsLeadByte(text[i]) || i + 1 == text.size()) {
            out += text[i];
            ++i;
            continue;
        }
        const auto lead = static_cast<unsigned char>(text[i]);
        const auto trail = static_cast<unsigned char>(text[i + 1]);
        if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
            // The full-width form maps by taking 0x80 off its trail byte: A3 B1 becomes 0x31, the
            // digit 1.
            out += char(trail - 0x80);
        } else if (lead == 0xA1 && trail == 0xA1) {
            out += ' ';
        } else {
            out += text[i];
            out += text[i + 1];
        }
        i += 2;
    }
    return out;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

size_t FindByCharacters(const Text &text, const Text &sought, size_t from)
{
    // Each step stops at the end, so a lead byte in the last position advances only one. The end
    // position itself is tried too, where only an empty sought text can match.
    for (size_t i = 0;; i = std::min(text.size(), i + (IsLeadByte(text[i]) ? 2 : 1))) {
        if (i >= from && text.size() - i >= sought.size() && text.compare(i, sought.size(), sought) == 0)
            return i;
        if (i == text.size())
            return Text::npos;
    }
}

int32_t TextToInt(const Text &text)
{
    const Text plain = NarrowFullWidth(text);
    size_t i = 0;
    while (i < plain.size() && IsBlank(plain[i]))
        ++i;
    bool negative = false;
    if (i < plain.size() && (plain[i] == '+' || plain[i] == '-')) {
        negative = plain[i] == '-';
        ++i;
    }
    // Counted past the limit only far enough to know it is past it.
    const int64_t limit = negative ? -int64_t(std::numeric_limits<int32_t>::min())
                                   : int64_t(std::numeric_limits<int32_t>::max());
    // With the cap, -99999999999 stops growing at 2147483648 and returns the int32 minimum;
    // without a sign, the cap is 2147483647.
    int64_t value = 0;
    while (i < plain.size() && plain[i] >= '0' && plain[i] <= '9') {
        value = value * 10 + (plain[i] - '0');
        if (value > limit)
            value = limit;
        ++i;
    }
    return int32_t(negative ? -value : value);
}

Text TextBetween(const Text &text, const Text &startMarker, const Text &endMarker)
{
    const size_t start = FindByCharacters(text, startMarker, 0);
    if (start == Text::npos)
        return ErrorText;
    // The end marker is sought only after the start marker: with markers "COM" and ")" in "a)
    // (COM3)", the result is "3".
    const size_t from = start + startMarker.size();
    const size_t end = FindByCharacters(text, endMarker, from);
    if (end == Text::npos)
        return ErrorText;
    return text.substr(from, end - from);
}
