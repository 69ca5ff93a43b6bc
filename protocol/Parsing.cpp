#include "protocol/Parsing.h"

#include "host/TextHelpers.h"
#include "protocol/Commands.h"
#include "protocol/ToolWindow.h"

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

bool ParseConfigReply(const ToolWindow &window, const Text &reply)
{
    std::vector<Text> fields;
    SplitFields(reply, ",", fields);
    // A reply missing a field would put every later value on the wrong
    // control, and a cut-short one a truncated number; the next SET would
    // write either into the device. Such a reply is left unused.
    if (fields.size() < 10)
        return false;

    // COM1 baud rate, COM1 parity, COM2 baud rate, ... in the order of the fields.
    const std::array<ComboControl *, 8> channels = ChannelCombos(window);
    for (size_t i = 0; i < channels.size(); ++i)
        channels[i]->SetSelection(i % 2 == 0 ? LookUpByContainment(BaudTable, fields[i]) : LookUpByContainment(ParityTable, fields[i]));
    // Each write runs the box's clamp before it returns.
    window.TimeoutEdit->SetContent(fields[8]);
    window.IntervalEdit->SetContent(fields[9]);
    return true;
}
