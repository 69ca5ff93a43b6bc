/*
 * Builds the main window's control table once and serves it, with the window settings, from
 * function-local statics. Small helpers build each control kind with the defaults that kind needs,
 * and BuildLayout adjusts a few entries and lists every control. Children name their frame by
 * string, and FindControlLayout resolves that name against the same table. The entries' order is
 * the tab order, and each frame is listed after the controls it holds.
 */
#include "layout/WindowLayout.h"

#include "protocol/Commands.h"

#include <array>
#include <cstring>

namespace {

constexpr uint32_t Red = 0xFF0000;

// A label keeps the ControlLayout defaults: not a tab stop, left-aligned, 16-pixel font.
ControlLayout LabelAt(const char *name, const char *parent, int x, int y, int w, int h, Text caption)
{
    ControlLayout c{name, ControlKind::Label, parent, x, y, w, h, std::move(caption)};
    return c;
}

// A button is a tab stop with centred text and runs `clicked` on a click; the font stays 16 pixels
// unless given, as SendButton gives 15.
ControlLayout ButtonAt(const char *name, const char *parent, int x, int y, int w, int h, Text caption, Routine clicked,
                       int font = 16)
{
    ControlLayout c{name, ControlKind::Button, parent, x, y, w, h, std::move(caption)};
    c.Clicked = clicked;
    c.FontPixels = font;
    c.TabStop = true;
    c.Align = TextAlign::Centre;
    return c;
}

// A number box: centred, digits and minus typed, no longer than a reply's field.
ControlLayout NumberBoxAt(const char *name, const char *parent, int x, int y, int w, int h, EditBorder border,
                          Routine changed = Routine::None)
{
    ControlLayout c{name, ControlKind::Edit, parent, x, y, w, h, {}};
    c.ContentChanged = changed;
    c.Align = TextAlign::Centre;
    c.Border = border;
    c.TabStop = true;
    // Only typed characters are filtered; OnIntervalChanged and OnTimeoutChanged, passed in by the
    // interval and timeout boxes, hold what is pasted to 0..10000 as well.
    c.DigitsOnly = true;
    c.LongestInput = LongestNumberText;
    return c;
}

// A free-text single-line box; a `longest` of 0 leaves input unlimited, as the receive box has it.
ControlLayout TextBoxAt(const char *name, const char *parent, int x, int y, int w, int h, std::size_t longest)
{
    ControlLayout c{name, ControlKind::Edit, parent, x, y, w, h, {}};
    c.Border = EditBorder::SingleLine;
    c.TabStop = true;
    c.LongestInput = longest;
    return c;
}

// No routine is attached here; a list that needs one sets ListOpening or ItemChosen afterwards, as
// PortCombo does.
ControlLayout ComboAt(const char *name, const char *parent, int x, int y, int w, int h, ComboItems items)
{
    ControlLayout c{name, ControlKind::Combo, parent, x, y, w, h, {}};
    c.TabStop = true;
    c.Items = items;
    return c;
}

// A frame always sits on the window itself and is never a tab stop, which the layout test requires
// of frames.
ControlLayout FrameAt(const char *name, int x, int y, int w, int h)
{
    return ControlLayout{name, ControlKind::Frame, nullptr, x, y, w, h, {}};
}

// The 37 entries listed fill the array exactly; fewer would leave value-initialised entries with a
// null Name, which FindControlLayout's strcmp cannot take, and more does not compile.
std::array<ControlLayout, 37> BuildLayout()
{
    // These must match the FrameAt names exactly, because a child finds its frame by this string.
    const char *top = "TopFrame";
    const char *settings = "SettingsFrame";
    const char *terminal = "TerminalFrame";

    ControlLayout hint = LabelAt("HintLabel", nullptr, 32, 16, 264, 24, "Connect in first 5 sec (all LED ON)      ");
    hint.FontPixels = 13;
    hint.TextColour = Red;

    // The handshake fills this box with the device's version reply, and the user cannot type in
    // it: it is disabled, and the 250-byte limit that NumberBoxAt sets is removed.
    ControlLayout version = NumberBoxAt("VersionEdit", nullptr, 464, 56, 88, 32, EditBorder::SingleLine);
    version.Enabled = false;
    version.LongestInput = 0;

    // The list is refreshed just before it drops down, and choosing a port runs OnPortSelected.
    ControlLayout ports = ComboAt("PortCombo", top, 80, 18, 88, 32, ComboItems::Ports);
    ports.ListOpening = Routine::RefreshPortList;
    ports.ItemChosen = Routine::OnPortSelected;

    // Built directly because no helper makes check boxes; it still needs TabStop, since every
    // control that is neither a label nor a frame must be a tab stop.
    ControlLayout addCr{"AddCrCheck", ControlKind::Check, terminal, 352, 20, 96, 24, "ADD <CR>  "};
    addCr.FontPixels = 13;
    addCr.TabStop = true;
    addCr.Enabled = false;
    addCr.Checked = true;

    // This order is the tab order, so a new control goes where the cursor should reach it.
    return {
        hint,
        LabelAt("VersionLabel", nullptr, 400, 56, 64, 32, "Version "),
        version,
        LabelAt("PortLabel", top, 16, 20, 56, 24, "PORT    "),
        ports,
        ButtonAt("ConnButton", top, 176, 16, 64, 32, "CONN", Routine::ToggleConnection),
        FrameAt("TopFrame", 32, 40, 264, 64),
        LabelAt("Com1BaudLabel", settings, 40, 16, 104, 32, "COM1 BAUD   "),
        ComboAt("Com1BaudCombo", settings, 152, 16, 88, 32, ComboItems::Baud),
        LabelAt("Com1ParityLabel", settings, 40, 64, 104, 32, "COM1 PARITY "),
        ComboAt("Com1ParityCombo", settings, 152, 64, 88, 32, ComboItems::Parity),
        LabelAt("Com2BaudLabel", settings, 40, 112, 104, 32, "COM2 BAUD   "),
        ComboAt("Com2BaudCombo", settings, 152, 112, 88, 32, ComboItems::Baud),
        LabelAt("Com2ParityLabel", settings, 40, 160, 104, 32, "COM2 PARITY "),
        ComboAt("Com2ParityCombo", settings, 152, 160, 88, 32, ComboItems::Parity),
        LabelAt("Com3BaudLabel", settings, 40, 208, 104, 32, "COM3 BAUD   "),
        ComboAt("Com3BaudCombo", settings, 152, 208, 88, 32, ComboItems::Baud),
        LabelAt("Com3ParityLabel", settings, 40, 256, 104, 32, "COM3 PARITY "),
        ComboAt("Com3ParityCombo", settings, 152, 256, 88, 32, ComboItems::Parity),
        ButtonAt("ReadButton", settings, 328, 208, 64, 32, "READ", Routine::OnReadClicked),
        ButtonAt("SetButton", settings, 408, 208, 64, 32, "SET ", Routine::OnSetClicked),
        LabelAt("IntervalLabel", settings, 296, 160, 88, 32, "INTERVAL  "),
        NumberBoxAt("IntervalEdit", settings, 384, 160, 88, 32, EditBorder::Sunken, Routine::OnIntervalChanged),
        LabelAt("TimeoutLabel", settings, 296, 112, 88, 32, " TIMEOUT  "),
        NumberBoxAt("TimeoutEdit", settings, 384, 112, 88, 32, EditBorder::Sunken, Routine::OnTimeoutChanged),
        LabelAt("Com4ParityLabel", settings, 272, 64, 104, 32, "COM4 PARITY "),
        ComboAt("Com4ParityCombo", settings, 384, 64, 88, 32, ComboItems::Parity),
        LabelAt("Com4BaudLabel", settings, 272, 16, 104, 32, "COM4 BAUD   "),
        ComboAt("Com4BaudCombo", settings, 384, 16, 88, 32, ComboItems::Baud),
        FrameAt("SettingsFrame", 32, 120, 520, 304),
        addCr,
        FrameAt("TerminalFrame", 40, 440, 520, 96),
        ButtonAt("SendButton", terminal, 448, 40, 64, 32, "SEND", Routine::OnSendClicked, 15),
        LabelAt("SendDataLabel", terminal, 16, 16, 72, 30, "Send data "),
        // What the user enters goes out on the line whole and soon.
        TextBoxAt("SendTextEdit", terminal, 96, 16, 248, 30, LongestTerminalLine),
        LabelAt("ReceiveDataLabel", terminal, 16, 50, 72, 30, "Read data "),
        TextBoxAt("ReceiveTextEdit", terminal, 96, 50, 336, 30, 0),
    };
}

// Static storage, so the span that WindowSettings keeps of it stays valid for the program's life.
const char *const Fallbacks[] = {"Microsoft YaHei", "WenQuanYi Micro Hei"};

} // namespace

// Built on the first call; the returned reference stays valid until the program ends.
const WindowSettings &MainWindowSettings()
{
    static const WindowSettings settings{
        "TQ-5520 V1.00eng     ", 590, 588, "\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA", Fallbacks};
    return settings;
}

std::span<const ControlLayout> MainWindowLayout()
{
    // BuildLayout runs once, and the span points into this array, so pointers from
    // FindControlLayout never dangle.
    static const std::array<ControlLayout, 37> layout = BuildLayout();
    return layout;
}

// A linear, case-sensitive search; `name` must not be null, and the first match wins, though the
// layout test keeps names unique.
const ControlLayout *FindControlLayout(const char *name)
{
    for (const ControlLayout &control : MainWindowLayout()) {
        if (std::strcmp(control.Name, name) == 0)
            return &control;
    }
    return nullptr;
}
