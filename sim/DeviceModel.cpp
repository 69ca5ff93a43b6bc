/*
 * Decides what the simulated device sends back for each received line. SoundAnswer gives the
 * correct answer and updates DeviceState. Misbehave then changes the Reply's bytes or timing to
 * match the chosen misbehaviour. AnswerLine decides first whether this line misbehaves at all,
 * using misbehaviourOnlyFor and the misbehaviourAfter countdown. It handles IgnoreWrite before any
 * state changes. The Names table maps each misbehaviour to its command-line name in both
 * directions.
 */
#include "sim/DeviceModel.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Command lines must equal Prefix plus the command plus CR LF exactly, so a command ended by LF
// alone falls through to the echo.
const Text Prefix = "+++@@@AAA=";
const Text SettingLine = Prefix + "setting\r\n";
const Text VersionLine = Prefix + "Ver\r\n";
const Text ReadLine = Prefix + "?\r\n";
const Text WorkingLine = Prefix + "working\r\n";
const Text CrLf = "\r\n";

// Both name lookups scan this table from the start; MisbehaviourFromName rejects any name not
// listed here.
const std::array<std::pair<Misbehaviour, const char *>, 12> Names = {{
    {Misbehaviour::None, "none"},
    {Misbehaviour::Silent, "silent"},
    {Misbehaviour::CapitalSetting, "capital"},
    {Misbehaviour::NoPrefix, "noprefix"},
    {Misbehaviour::NoConfigReply, "noconfig"},
    {Misbehaviour::CutReply, "cut"},
    {Misbehaviour::TooLong, "long"},
    {Misbehaviour::ZeroAndHighBytes, "binary"},
    {Misbehaviour::Trickle, "trickle"},
    {Misbehaviour::HangUp, "hangup"},
    {Misbehaviour::RemoveLink, "unlink"},
    {Misbehaviour::IgnoreWrite, "nowrite"},
}};

bool EndsWith(const Text &text, const Text &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Drops one trailing LF and then one trailing CR, so "abc\r\n" and "abc\n" both give "abc".
Text WithoutLineEnd(Text line)
{
    if (EndsWith(line, "\n"))
        line.pop_back();
    if (EndsWith(line, "\r"))
        line.pop_back();
    return line;
}

// A configuration write: the prefix, ten comma-separated fields, CR LF.
bool IsConfigWrite(const Text &line)
{
    // Only the commas are counted, so any nine commas pass, whatever the fields hold.
    // DefaultConfig has exactly nine.
    return line.starts_with(Prefix) && EndsWith(line, CrLf)
        && std::count(line.begin(), line.end(), ',') == 9;
}

bool InConnectWindow(const DeviceState &state, std::chrono::steady_clock::time_point arrived)
{
    // Example: with windowLength 5000 ms, a line arriving 5001 ms after poweredOn is outside the
    // window unless settingMode is already set.
    return !state.connectWindow || state.settingMode || arrived - state.poweredOn <= state.windowLength;
}

// The exact commands are checked before the configuration write. The read command has no commas,
// so it can never be taken for a write.
Text SoundAnswer(DeviceState &state, const Text &line, std::chrono::steady_clock::time_point arrived)
{
    if (line == SettingLine) {
        if (!InConnectWindow(state, arrived))
            return {};
        state.settingMode = true;
        return "setting ok" + CrLf;
    }
    if (line == VersionLine)
        return state.version + CrLf;
    if (line == ReadLine)
        return Prefix + state.config + CrLf;
    if (line == WorkingLine) {
        state.settingMode = false;
        return "working ok" + CrLf;
    }
    if (IsConfigWrite(line)) {
        // Stores the fields without the prefix and CR LF, then answers exactly as a read would.
        state.config = WithoutLineEnd(line.substr(Prefix.size()));
        return Prefix + state.config + CrLf;
    }
    return "echo: " + WithoutLineEnd(line) + CrLf;
}

void Misbehave(Reply &reply, Misbehaviour m, const Text &line)
{
    Text &bytes = reply.bytes;
    switch (m) {
    case Misbehaviour::None:
        break;
    case Misbehaviour::Silent:
        bytes.clear();
        break;
    case Misbehaviour::CapitalSetting:
        if (line == SettingLine && !bytes.empty())
            bytes[0] = 'S';
        break;
    case Misbehaviour::NoPrefix:
        if (bytes.starts_with(Prefix))
            bytes.erase(0, Prefix.size());
        break;
    case Misbehaviour::NoConfigReply:
        if (line == ReadLine)
            bytes.clear();
        break;
    case Misbehaviour::CutReply:
        // A 12-byte reply pauses before byte 6. An empty reply gets pauseBefore 0.
        reply.pauseBefore = bytes.size() / 2;
        reply.pause = std::chrono::milliseconds(300);
        break;
    case Misbehaviour::TooLong:
        if (!bytes.empty()) {
            bytes = WithoutLineEnd(bytes) + " ";
            // Digits cycle 0 to 9 until 298 bytes, and CR LF brings the reply to 300. A reply
            // already 298 bytes or longer after the space gets no digits.
            for (char digit = '0'; bytes.size() < 298; digit = digit == '9' ? '0' : digit + 1)
                bytes += digit;
            bytes += CrLf;
        }
        break;
    case Misbehaviour::ZeroAndHighBytes:
        if (!bytes.empty())
            bytes = Text(1, '\0') + WithoutLineEnd(bytes) + " \x80\x81\xFE\xFF" + Text(1, '\0')
                + "\xB4\xAE\xBF\xDA" + CrLf;
        break;
    case Misbehaviour::Trickle:
        reply.byteGap = std::chrono::milliseconds(10);
        break;
    case Misbehaviour::HangUp:
        // A floor of 1 means a 1-byte reply has hangUpBefore equal to its size, so Send writes it
        // whole and does not hang up.
        reply.hangUpBefore = std::max<std::size_t>(bytes.size() / 2, 1);
        break;
    case Misbehaviour::IgnoreWrite: // decided before the answer, see AnswerLine
        break;
    case Misbehaviour::RemoveLink:
        reply.removeLinkAfter = true;
        break;
    }
}

} // namespace

const char *MisbehaviourName(Misbehaviour m)
{
    for (const auto &[value, name] : Names)
        if (value == m)
            return name;
    return "none";
}

bool MisbehaviourFromName(const std::string &name, Misbehaviour &m)
{
    for (const auto &[value, text] : Names)
        if (name == text) {
            m = value;
            return true;
        }
    return false;
}

Reply AnswerLine(DeviceState &state, const Text &line, std::chrono::steady_clock::time_point arrived)
{
    // With misbehaviourAfter 2, the first two lines that would misbehave get sound answers and the
    // third misbehaves. Lines outside misbehaviourOnlyFor never count down.
    bool misbehaving = state.misbehaviourOnlyFor.empty() || state.misbehaviourOnlyFor == line;
    if (misbehaving && state.misbehaviour != Misbehaviour::None && state.misbehaviourAfter > 0) {
        --state.misbehaviourAfter;
        misbehaving = false;
    }
    // This is answered before SoundAnswer runs, so the stored configuration stays unchanged while
    // the reply still looks like a successful write.
    if (misbehaving && state.misbehaviour == Misbehaviour::IgnoreWrite && IsConfigWrite(line)) {
        Reply kept;
        kept.bytes = Prefix + state.config + CrLf;
        return kept;
    }
    Reply reply;
    // SoundAnswer runs even for Silent and the other cases, so the state changes just as it would
    // with a sound reply.
    reply.bytes = SoundAnswer(state, line, arrived);
    if (misbehaving)
        Misbehave(reply, state.misbehaviour, line);
    return reply;
}
