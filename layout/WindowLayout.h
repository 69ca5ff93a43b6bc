#pragma once

#include "host/Text.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The one fixed window as plain data: every control with its kind, place and
// settings, in layout order, which is also the order of the tab stops. Each
// window (Qt on Linux, Win32 on Windows) builds itself from this table, so
// that nothing of the layout is written twice.

enum class ControlKind { Label, Button, Edit, Combo, Check, Frame };

enum class EditBorder { None, SingleLine, Sunken };

enum class TextAlign { Left, Centre };

// What a drop-down list holds when the window is built.
enum class ComboItems {
    None,
    Baud,   // BaudTable, nothing selected
    Parity, // ParityTable, nothing selected
    Ports,  // COM1 .. COM9 with the values 1 .. 9, COM3 selected; replaced once the window exists
};

// The routines the window's events run (face/Routines.h).
enum class Routine {
    None,
    RefreshPortList,
    OnPortSelected,
    ToggleConnection,
    OnReadClicked,
    OnSetClicked,
    OnSendClicked,
    OnIntervalChanged,
    OnTimeoutChanged,
};

struct ControlLayout
{
    const char *Name;   // the name the code and the tests know the control by
    ControlKind Kind;
    const char *Parent; // the frame it sits in; nullptr for the window itself
    int X, Y, Width, Height; // in pixels at 96 DPI, relative to the parent's client area
    Text StartText;          // caption of a label, button or check box; content of an edit box
    int FontPixels = 16;
    uint32_t TextColour = 0x000000; // 0xRRGGBB
    TextAlign Align = TextAlign::Left;
    EditBorder Border = EditBorder::None;
    bool TabStop = false;
    bool Enabled = true;
    bool Checked = false;
    // Typed characters limited to digits and the minus sign; control keys
    // pass, pastes are not filtered.
    bool DigitsOnly = false;
    // What the user types or pastes is cut to this many bytes; 0: no limit.
    std::size_t LongestInput = 0;
    ComboItems Items = ComboItems::None;
    // What its events run: a button's click, an edit box's change of
    // content, a drop-down list about to drop down and an item chosen from it.
    Routine Clicked = Routine::None;
    Routine ContentChanged = Routine::None;
    Routine ListOpening = Routine::None;
    Routine ItemChosen = Routine::None;
};

struct WindowSettings
{
    Text Title;
    int OuterWidth;  // frame and title bar included
    int OuterHeight;
    Text FontFace;   // "微软雅黑"
    // Faces that stand in where the first is missing, in order.
    std::span<const char *const> FallbackFaces;
};

const WindowSettings &MainWindowSettings();

// Every control of the window, in layout order.
std::span<const ControlLayout> MainWindowLayout();

// The control of that name; nullptr when there is none.
const ControlLayout *FindControlLayout(const char *name);
