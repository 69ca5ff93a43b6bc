#pragma once

#include "host/ports/PortDirectory.h"
#include "host/Text.h"

#include <array>
#include <functional>

// The window as its shared behaviour sees it: its controls by name, with only
// the operations that behaviour relies on, and the information box. Each
// desktop window implements it with its toolkit's controls; tests keep it in
// memory (MemoryWindow).

class EditControl
{
public:
    virtual ~EditControl() = default;
    virtual Text Content() const = 0;
    // Replaces the content. The box's content-changed handler has run to its
    // end when this returns, also for a write of the same text.
    virtual void SetContent(const Text &content) = 0;
};

class ButtonControl
{
public:
    virtual ~ButtonControl() = default;
    virtual void SetCaption(const Text &caption) = 0;
    virtual void SetDisabled(bool disabled) = 0;
};

// A drop-down list whose items keep the order in which they were added.
class ComboControl
{
public:
    virtual ~ComboControl() = default;
    // The current item, -1 when none.
    virtual int Selection() const = 0;
    // Brought into -1 .. count - 1 first; -1 selects nothing. Raises no event.
    virtual void SetSelection(int index) = 0;
    // -1 outside the list.
    virtual int ItemValue(int index) const = 0;
    // Empty outside the list.
    virtual Text ItemText(int index) const = 0;
    // Appends an item without selecting it; returns its index.
    virtual int AddItem(const Text &text, int value = 0) = 0;
    // Removes every item; nothing is selected afterwards.
    virtual void Clear() = 0;
    // The port an item of the port list stands for, for a window that can
    // show more of it than its number (a tooltip).
    virtual void DescribeItem(int /*index*/, const ComPortEntry & /*port*/) {}
};

struct ToolWindow
{
    ComboControl *PortCombo = nullptr;
    ButtonControl *ConnButton = nullptr;
    EditControl *VersionEdit = nullptr;
    ComboControl *Com1BaudCombo = nullptr;
    ComboControl *Com1ParityCombo = nullptr;
    ComboControl *Com2BaudCombo = nullptr;
    ComboControl *Com2ParityCombo = nullptr;
    ComboControl *Com3BaudCombo = nullptr;
    ComboControl *Com3ParityCombo = nullptr;
    ComboControl *Com4BaudCombo = nullptr;
    ComboControl *Com4ParityCombo = nullptr;
    EditControl *TimeoutEdit = nullptr;
    EditControl *IntervalEdit = nullptr;
    ButtonControl *ReadButton = nullptr;
    ButtonControl *SetButton = nullptr;
    ButtonControl *SendButton = nullptr;
    EditControl *SendTextEdit = nullptr;
    EditControl *ReceiveTextEdit = nullptr;
    // The information box: the text, the caption "Info: ", an OK button;
    // returns once the user has pressed OK.
    std::function<void(const Text &)> ShowInfo;
};

// The eight channel boxes in the order of the configuration: COM1 baud rate,
// COM1 parity, COM2 baud rate, ... COM4 parity.
inline std::array<ComboControl *, 8> ChannelCombos(const ToolWindow &window)
{
    return {window.Com1BaudCombo, window.Com1ParityCombo, window.Com2BaudCombo, window.Com2ParityCombo,
            window.Com3BaudCombo, window.Com3ParityCombo, window.Com4BaudCombo, window.Com4ParityCombo};
}
