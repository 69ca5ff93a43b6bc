#pragma once

#include "face/ToolWindow.h"

#include <functional>
#include <utility>
#include <vector>

// The window kept in memory, for tests: the same controls with the same
// behaviour, nothing shown. Its number boxes clamp as the desktop window's do.
class MemoryEdit : public EditControl
{
public:
    Text Content() const override { return m_content; }
    void SetContent(const Text &content) override;
    std::function<void()> OnChanged;

private:
    Text m_content;
};

class MemoryButton : public ButtonControl
{
public:
    explicit MemoryButton(Text caption) : Caption(std::move(caption)) {}
    void SetCaption(const Text &caption) override { Caption = caption; }
    void SetDisabled(bool disabled) override { Disabled = disabled; }
    Text Caption;
    bool Disabled = false;
};

class MemoryCombo : public ComboControl
{
public:
    int Selection() const override { return m_selection; }
    void SetSelection(int index) override;
    int ItemValue(int index) const override;
    Text ItemText(int index) const override;
    int AddItem(const Text &text, int value = 0) override;
    void Clear() override;
    int Count() const { return int(m_items.size()); }

private:
    std::vector<std::pair<Text, int>> m_items;
    int m_selection = -1;
};

class MemoryWindow
{
public:
    // Messages go to showInfo; without one they are only recorded.
    explicit MemoryWindow(std::function<void(const Text &)> showInfo = nullptr);
    MemoryWindow(const MemoryWindow &) = delete;
    MemoryWindow &operator=(const MemoryWindow &) = delete;

    ToolWindow View();

    MemoryCombo PortCombo;
    MemoryButton ConnButton{"CONN"};
    MemoryEdit VersionEdit;
    MemoryCombo Com1BaudCombo, Com1ParityCombo, Com2BaudCombo, Com2ParityCombo;
    MemoryCombo Com3BaudCombo, Com3ParityCombo, Com4BaudCombo, Com4ParityCombo;
    MemoryEdit TimeoutEdit;
    MemoryEdit IntervalEdit;
    MemoryButton ReadButton{"READ"};
    MemoryButton SetButton{"SET "};
    MemoryButton SendButton{"SEND"};
    MemoryEdit SendTextEdit;
    MemoryEdit ReceiveTextEdit;
    // Every message shown, in order.
    std::vector<Text> Messages;

private:
    std::function<void(const Text &)> m_showInfo;
};
