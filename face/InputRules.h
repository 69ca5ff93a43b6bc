#pragma once

#include <cstddef>
#include <optional>
#include <string>

// What the window's edit boxes take from the user, whatever the toolkit.

// A typed character goes into a digits-only box when it is a digit or the
// minus sign, or a control key (below 32, or DEL, 0x7F), which the box keeps
// to its own editing keys; pastes are not typed.
bool TypedCharacterAllowed(bool digitsOnly, char32_t character);

// An edit of the user's turned before into after. When after takes more than
// longest GBK bytes (longest above 0), what the edit put in is cut, a whole
// character at a time, so that the whole fits, and the rest of the text stays
// as it was: the text and where the caret goes. Nothing when it fits.
struct CutEdit
{
    std::u16string Text;
    std::size_t Caret = 0;
};
std::optional<CutEdit> CutToLongestInput(const std::u16string &before, const std::u16string &after, std::size_t longest);
