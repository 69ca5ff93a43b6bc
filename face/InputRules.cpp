/*
 * Decides what the edit boxes accept: a filter for typed characters, and a cut that trims what an
 * edit put in so the text fits a GBK byte limit.
 */
#include "face/InputRules.h"

#include "host/Encoding.h"

#include <algorithm>

namespace {

std::size_t GbkSize(const std::u16string &text)
{
    return Utf16ToGbk(text).size();
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

} // namespace

bool TypedCharacterAllowed(bool digitsOnly, char32_t character)
{
    const bool control = character < 32 || character == 0x7F;
    // With digitsOnly false every character passes; 'a' is refused only by a digits-only box.
    return !digitsOnly || control || (character >= U'0' && character <= U'9') || character == U'-';
}

std::optional<CutEdit> CutToLongestInput(const std::u16string &before, const std::u16string &after, std::size_t longest)
{
    if (longest == 0 || GbkSize(after) <= longest)
        return std::nullopt;
    // head is the shared prefix and tail the shared suffix beyond it; what lies between them in
    // after is what the edit put in. For before "ab" and after "aXYb", head is 1, tail is 1 and
    // the insertion is "XY".
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    std::size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const std::u16string kept = after.substr(0, head) + after.substr(after.size() - tail);
    // This is the byte budget left for the insertion; it is zero when the kept text alone already
    // reaches longest.
    const std::size_t room = longest - std::min(longest, GbkSize(kept));
    // Every character takes a byte at least, so no more than room of them can
    // fit; then they are taken while they do.
    const std::u16string offered = after.substr(head, std::min(after.size() - head - tail, room));
    std::u16string inserted;
    std::size_t used = 0;
    for (std::size_t i = 0; i < offered.size();) {
        // A high surrogate with a unit after it is taken as one pair, so no character is split.
        const std::size_t length = IsHighSurrogate(offered[i]) && i + 1 < offered.size() ? 2 : 1;
        const std::size_t bytes = GbkSize(offered.substr(i, length));
        if (used + bytes > room)
            break;
        inserted += offered.substr(i, length);
        used += bytes;
        i += length;
    }
    // The caret lands just after the part of the insertion that was kept.
    return CutEdit{after.substr(0, head) + inserted + after.substr(after.size() - tail), head + inserted.size()};
}
