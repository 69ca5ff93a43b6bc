/*
 * Checks one fuzz input against the parsing helpers and the handling of configuration replies.
 * SplitFields, TextBetween and TextToInt must agree with small models kept here. ParseConfigReply
 * must leave a MemoryWindow as the model predicts. BuildSetCommand must then carry back exactly
 * what that window shows. FeedReplyBytes returns false at the first mismatch and, when given a
 * place for it, names the check that failed.
 */
#include "ReplyFuzzBody.h"

#include "host/TextHelpers.h"
#include "protocol/Commands.h"
#include "protocol/ConfigRecord.h"
#include "face/ConfigView.h"
#include "face/MemoryWindow.h"
#include "protocol/Parsing.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// The models. They share no code with what they check, and take other routes:
// character starts are marked first and plain string searches filtered by
// them; numbers are read by strtoll.

std::vector<bool> CharacterStarts(const Text &text)
{
    std::vector<bool> starts(text.size() + 1, false);
    // A byte of 0x80 or more starts a two-byte character, so the next byte is skipped as a trail.
    // For "a", 0xB0, 0xA1, "b" the starts are 0, 1 and 3, plus 4 for the end.
    for (size_t i = 0; i < text.size(); i += (unsigned char)text[i] >= 0x80 ? 2 : 1)
        starts[i] = true;
    starts[text.size()] = true; // the end, also after a lone lead byte
    return starts;
}

// The first occurrence at or after from that begins on a character start.
size_t ModelFind(const Text &text, const Text &sought, size_t from)
{
    const std::vector<bool> starts = CharacterStarts(text);
    // Raw matches are tried one by one from left to right, and any match that begins on a trail
    // byte is passed over.
    for (size_t at = text.find(sought, from); at != Text::npos; at = text.find(sought, at + 1)) {
        if (starts[at])
            return at;
    }
    return Text::npos;
}

std::vector<Text> ModelSplit(const Text &text, const Text &delimiter)
{
    std::vector<Text> pieces;
    // An empty delimiter yields the whole text as a single piece, or no pieces when the text is
    // empty.
    if (delimiter.empty())
        return text.empty() ? pieces : std::vector<Text>{text};
    size_t from = 0;
    for (;;) {
        const size_t at = ModelFind(text, delimiter, from);
        const Text piece = text.substr(from, at == Text::npos ? Text::npos : at - from);
        // Empty pieces are dropped, so "a,,b" splits into "a" and "b", and ",a," into "a" alone.
        if (!piece.empty())
            pieces.push_back(piece);
        if (at == Text::npos)
            return pieces;
        from = at + delimiter.size();
    }
}

Text ModelBetween(const Text &text, const Text &start, const Text &end)
{
    const size_t first = ModelFind(text, start, 0);
    // A missing start or end marker gives the fixed failure text instead of a piece. The end
    // marker is sought only after the start marker.
    if (first == Text::npos)
        return "<\xB4\xED\xCE\xF3>";
    const size_t from = first + start.size();
    const size_t last = ModelFind(text, end, from);
    if (last == Text::npos)
        return "<\xB4\xED\xCE\xF3>";
    return text.substr(from, last - from);
}

int32_t ModelToInt(const Text &text)
{
    Text plain;
    const std::vector<bool> starts = CharacterStarts(text);
    for (size_t i = 0; i < text.size(); ++i) {
        // A pair is a lead byte at a character start with a byte after it, so a lead byte at the
        // very end is copied as it is.
        const bool pair = starts[i] && (unsigned char)text[i] >= 0x80 && i + 1 < text.size();
        if (pair && (unsigned char)text[i] == 0xA3
            && (unsigned char)text[i + 1] >= 0xA1 && (unsigned char)text[i + 1] <= 0xFE) {
            // A 0xA3 lead with a trail from 0xA1 to 0xFE becomes the trail minus 0x80. For example
            // 0xA3 0xB5 gives 0x35, the digit 5.
            plain += char((unsigned char)text[i + 1] - 0x80);
            ++i;
        } else if (pair && (unsigned char)text[i] == 0xA1 && (unsigned char)text[i + 1] == 0xA1) {
            // The pair 0xA1 0xA1 becomes a plain space, which strtoll then skips as leading white
            // space.
            plain += ' ';
            ++i;
        } else {
            plain += text[i];
        }
    }
    // strtoll stops at a zero byte; so does reading digits.
    const size_t zero = plain.find('\0');
    if (zero != Text::npos)
        plain.resize(zero);
    errno = 0;
    // strtoll takes an optional sign, stops at the first non-digit and gives 0 when there are no
    // digits. The result is then held to the int32 range, so "99999999999" gives 2147483647.
    const long long value = std::strtoll(plain.c_str(), nullptr, 10);
    return int32_t(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

Text ModelClamp(const Text &content)
{
    const int32_t value = ModelToInt(content);
    // A value in range keeps the content as written, trailing text included. So "250\r\n" stays as
    // it is, "20000" becomes "10000" and "-5" becomes "0".
    return value < 0 ? "0" : value > 10000 ? "10000" : content;
}

template <size_t N>
int ModelLookUp(const std::array<Text, N> &table, const Text &field)
{
    for (size_t i = 0; i < N; ++i) {
        // The first entry found anywhere inside the field wins, so table order decides when
        // several entries match. -1 means no entry matched.
        if (field.find(table[i]) != Text::npos)
            return int(i);
    }
    return -1;
}

bool Fail(std::string *why, const std::string &what)
{
    if (why)
        *why = what;
    return false;
}

struct Shown
{
    std::vector<int> selections;
    Text timeout;
    Text interval;
    // Compares all eight selections, the timeout and the interval.
    bool operator==(const Shown &) const = default;
};

Shown WhatIsShown(MemoryWindow &window)
{
    Shown shown;
    for (const ComboControl *combo : ChannelCombos(window.View()))
        shown.selections.push_back(combo->Selection());
    shown.timeout = window.TimeoutEdit.Content();
    shown.interval = window.IntervalEdit.Content();
    return shown;
}

// What a configuration reply must leave in a window that showed before.
Shown ModelParse(const Text &reply, const Shown &before)
{
    const std::vector<Text> fields = ModelSplit(reply, ",");
    // Fewer than ten non-empty pieces leave the window as it was. Pieces after the tenth are
    // ignored.
    if (fields.size() < 10)
        return before;
    Shown shown;
    // Even positions are baud fields and odd positions parity fields.
    for (size_t i = 0; i < 8; ++i)
        shown.selections.push_back(i % 2 == 0 ? ModelLookUp(BaudTable, fields[i]) : ModelLookUp(ParityTable, fields[i]));
    shown.timeout = ModelClamp(fields[8]);
    shown.interval = ModelClamp(fields[9]);
    return shown;
}

} // namespace

bool FeedReplyBytes(const Text &bytes, std::string *why)
{
    // The first two bytes choose how much of the rest serves as markers.
    Text rest = bytes;
    size_t startLength = 0;
    size_t endLength = 0;
    if (rest.size() >= 2) {
        // The start marker is 0 to 3 bytes and the end marker 0 to 2 bytes, both cut from the
        // remaining bytes and shortened when too few are left. For example, leading bytes 5 and 7
        // give a one-byte start and a one-byte end.
        startLength = static_cast<unsigned char>(rest[0]) % 4;
        endLength = static_cast<unsigned char>(rest[1]) % 3;
        rest.erase(0, 2);
    }
    startLength = std::min(startLength, rest.size());
    const Text start = rest.substr(0, startLength);
    endLength = std::min(endLength, rest.size() - startLength);
    const Text end = rest.substr(startLength, endLength);

    // Splitting is checked with a comma and with the start marker, which may be empty. Both run on
    // the whole input, the two choosing bytes included. The count SplitFields returns must equal
    // the number of pieces it filled.
    for (const Text &delimiter : {Text(","), start}) {
        std::vector<Text> fields;
        const int count = SplitFields(bytes, delimiter, fields);
        if (fields != ModelSplit(bytes, delimiter) || count != int(fields.size()))
            return Fail(why, "SplitFields");
    }
    if (TextBetween(bytes, start, end) != ModelBetween(bytes, start, end))
        return Fail(why, "TextBetween with the markers");
    if (TextBetween(bytes, "COM", ")") != ModelBetween(bytes, "COM", ")"))
        return Fail(why, "TextBetween COM )");
    // TextToInt runs both on the whole input and on the part after the two choosing bytes.
    if (TextToInt(bytes) != ModelToInt(bytes) || TextToInt(rest) != ModelToInt(rest))
        return Fail(why, "TextToInt");

    // A window that shows something no reply writes, so that a change shows.
    MemoryWindow window;
    for (ComboControl *combo : ChannelCombos(window.View()))
        combo->SetSelection(1);
    window.TimeoutEdit.SetContent("111");
    window.IntervalEdit.SetContent("222");
    const Shown before = WhatIsShown(window);
    const Shown expected = ModelParse(bytes, before);
    const bool used = ParseConfigReply(window.View(), bytes);
    if (WhatIsShown(window) != expected)
        return Fail(why, "ParseConfigReply");
    // ParseConfigReply must report that it used the reply exactly when the reply has ten or more
    // non-empty comma pieces.
    if (used != (ModelSplit(bytes, ",").size() >= 10))
        return Fail(why, "ParseConfigReply's result");

    // What SET would send carries exactly what the window shows, field by field.
    const Text command = BuildSetCommand(window.View());
    // The frame is the prefix, the fields and then CR LF. The bound of 12 is the ten-byte prefix
    // plus CR LF.
    if (command.rfind(CommandPrefix, 0) != 0 || command.size() < 12 || command.compare(command.size() - 2, 2, "\r\n") != 0)
        return Fail(why, "BuildSetCommand's frame");
    const Text body = command.substr(CommandPrefix.size(), command.size() - CommandPrefix.size() - 2);
    Text joined;
    for (size_t i = 0; i < 8; ++i) {
        const int selection = expected.selections[i];
        // A selection of -1, from a field that matched no table entry, leaves an empty field
        // between the commas.
        joined += selection < 0 ? Text() : (i % 2 == 0 ? BaudTable[size_t(selection)] : ParityTable[size_t(selection)]);
        joined += ",";
    }
    // The timeout and interval go back as the model clamped them, trailing text included.
    joined += expected.timeout + "," + expected.interval;
    if (body != joined)
        return Fail(why, "BuildSetCommand's fields");
    return true;
}
