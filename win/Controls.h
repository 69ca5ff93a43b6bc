#pragma once

#include "host/Text.h"
#include "face/ToolWindow.h"
#include "win/FocusKeeper.h"
#include "win/PendingWrites.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

// The window's controls as the protocol uses them, over Win32's standard
// controls. Each takes and gives the system's GBK byte texts and converts at
// its edge: what the program writes reads back byte for byte, what the user
// types reads back as its GBK bytes. Once the window is gone (Detach) the
// controls keep their last state in memory, so that an operation that
// unwinds after the close touches nothing.

std::wstring GbkToWide(const Text &text);
Text WideToGbk(const std::wstring &text);
std::wstring WindowTextOf(HWND control);

// Disabled and enabled through the window's focus keeper, so that the
// keyboard stays on the window. Its writes reach the control through the
// window's pending writes (PendingWrites).
class Win32Button : public ButtonControl, public PendingWrite
{
public:
    Win32Button(HWND control, FocusKeeper &focus, PendingWrites &pending);
    void SetCaption(const Text &caption) override;
    void SetDisabled(bool disabled) override;
    Text Caption() const;
    // As written, whether or not the control has it yet.
    bool Disabled() const { return m_disabled; }
    void MakeWrites() override;
    void Detach() { m_control = nullptr; }

private:
    HWND m_control;
    FocusKeeper &m_focus;
    PendingWrites &m_pending;
    Text m_bytes;
    std::wstring m_shown;       // the caption written
    std::wstring m_shownOnControl; // the caption the control has
    bool m_disabled;
};

// A box that no routine hears (OnContentChanged unset) has the program's
// writes wait in the window's pending writes, as a button's do.
class Win32Edit : public EditControl, public PendingWrite
{
public:
    // longestInput: what the user types or pastes is cut to this many GBK
    // bytes; 0: no limit. The program's own writes are never cut.
    Win32Edit(HWND control, std::size_t longestInput, PendingWrites &pending);
    Text Content() const override;
    // EN_CHANGE comes inside SetWindowText; the handler runs exactly once
    // for the write, also where the control raised no change.
    void SetContent(const Text &content) override;
    // The parent's EN_CHANGE for this control.
    void OnEditChanged();
    void MakeWrites() override;
    void Detach();

    std::function<void()> OnContentChanged;

private:
    void RaiseChanged();

    HWND m_control;
    std::size_t m_longestInput;
    PendingWrites &m_pending;
    Text m_bytes;
    std::wstring m_shown;
    bool m_waiting = false; // m_shown is not on the control yet
    bool m_writing = false;
    bool m_changedInWrite = false;
    bool m_cutting = false;
};

class Win32Combo : public ComboControl
{
public:
    explicit Win32Combo(HWND control) : m_control(control) {}
    int Selection() const override;
    void SetSelection(int index) override;
    int ItemValue(int index) const override;
    Text ItemText(int index) const override;
    int AddItem(const Text &text, int value = 0) override;
    void Clear() override;
    int Count() const { return int(m_items.size()); }
    void Detach();

private:
    HWND m_control;
    std::vector<std::pair<Text, int>> m_items;
    int m_selectionWhenGone = -1;
};
