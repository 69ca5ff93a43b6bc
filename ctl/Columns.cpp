/*
 * Measures and trims UTF-8 text by terminal columns. Decode reads one character at a byte offset
 * and sets its byte length, and Width gives that character's columns. Columns, FitColumns and
 * PadColumns walk the string with these two. Each walk advances by the length Decode sets, which
 * is never zero, so every loop ends, even on bytes that are not UTF-8.
 */
#include "ctl/Columns.h"

namespace {

// One character: its length in bytes and its code point; a byte that begins
// no sequence stands alone.
char32_t Decode(const std::string &text, size_t at, size_t &length)
{
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // Lead bytes 0x80..0xC1 and 0xF5..0xFF give length 0. They, like a sequence cut off by the end
    // of the text, come back as themselves with length 1 and, being below 0x300, count one column
    // each.
    length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
    if (length == 0 || at + length > text.size()) {
        length = 1;
        return lead;
    }
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) {
            length = 1;
            return lead;
        }
        code = (code << 6) | (byte(at + k) & 0x3F);
    }
    return code;
}

int Width(char32_t c)
{
    // Combining marks and the zero-width characters.
    if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) || (c >= 0xFE00 && c <= 0xFE0F))
        return 0;
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
                      (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
                      (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                      (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

} // namespace

int Columns(const std::string &utf8)
{
    int columns = 0;
    for (size_t at = 0, length = 0; at < utf8.size(); at += length)
        columns += Width(Decode(utf8, at, length));
    return columns;
}

std::string FitColumns(const std::string &utf8, int columns)
{
    if (Columns(utf8) <= columns)
        return utf8;
    if (columns <= 0)
        return {};
    // Room for the ellipsis, one column.
    int used = 0;
    size_t at = 0;
    for (size_t length = 0; at < utf8.size(); at += length) {
        const int width = Width(Decode(utf8, at, length));
        // One column stays free for the ellipsis. "中中中" (6 columns) cut to 4 keeps one 中, since a
        // second would reach 4 > 3, and gives "中…" in 3 columns.
        if (used + width > columns - 1)
            break;
        used += width;
    }
    return utf8.substr(0, at) + "\xE2\x80\xA6";
}

std::string PadColumns(const std::string &utf8, int columns)
{
    std::string fitted = FitColumns(utf8, columns);
    const int width = Columns(fitted);
    // A cut before a wide character can leave the text a column short, as "中…" above; the blanks
    // make up the difference.
    return fitted + std::string(width < columns ? size_t(columns - width) : 0, ' ');
}
