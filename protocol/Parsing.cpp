#include "protocol/Parsing.h"

#include "host/TextHelpers.h"

int FindText(const Text &text, const Text &sought)
{
    if (text.empty() || sought.empty())
        return -1;
    const size_t at = text.find(sought);
    return at == Text::npos ? -1 : int(at) + 1;
}

int SplitFields(const Text &text, const Text &delimiter, std::vector<Text> &fields)
{
    fields.clear();
    size_t pieceStart = 0;
    // A double-byte character is stepped over whole: its second byte may have
    // the value of the delimiter.
    size_t at = 0;
    while (!delimiter.empty() && (at = FindByCharacters(text, delimiter, pieceStart)) != Text::npos) {
        if (at > pieceStart)
            fields.push_back(text.substr(pieceStart, at - pieceStart));
        pieceStart = at + delimiter.size();
    }
    if (pieceStart < text.size())
        fields.push_back(text.substr(pieceStart));
    return int(fields.size());
}
