/*
 * Maps a channel field's index to its baud or parity table text by field position; indexes outside
 * the table give empty text.
 */
#include "protocol/Commands.h"

#include "protocol/ConfigRecord.h"

namespace {

template <std::size_t N>
Text Entry(const std::array<Text, N> &table, int index)
{
    return index >= 0 && std::size_t(index) < N ? table[std::size_t(index)] : Text();
}

} // namespace

Text ChannelText(std::size_t field, int index)
{
    return IsBaudField(field) ? Entry(BaudTable, index) : Entry(ParityTable, index);
}
