/*
 * Keeps the controls in memory and behaves as the ToolWindow interface requires. The window
 * assembles them into a ToolWindow of pointers, fills the channel boxes, and hooks the timeout and
 * interval boxes to their handlers.
 */
#include "face/MemoryWindow.h"

#include "face/ConfigView.h"
#include "face/Clamp.h"

#include <algorithm>

void MemoryEdit::SetContent(const Text &content)
{
    m_content = content;
    // OnChanged runs inside every write, including a write of the same text, as EditControl
    // promises.
    if (OnChanged)
        OnChanged();
}

void MemoryCombo::SetSelection(int index)
{
    // With 3 items, 7 becomes 2 and -5 becomes -1; with no items, every index becomes -1.
    m_selection = std::clamp(index, -1, Count() - 1);
}

int MemoryCombo::ItemValue(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].second : -1;
}

Text MemoryCombo::ItemText(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].first : Text();
}

int MemoryCombo::AddItem(const Text &text, int value)
{
    m_items.emplace_back(text, value);
    return Count() - 1;
}

void MemoryCombo::Clear()
{
    m_items.clear();
    m_selection = -1;
}

MemoryWindow::MemoryWindow(std::function<void(const Text &)> showInfo) : m_showInfo(std::move(showInfo))
{
    FillChannelCombos(View());
    // These lambdas hold this, which is why copying the window is deleted.
    TimeoutEdit.OnChanged = [this] { OnTimeoutChanged(View()); };
    IntervalEdit.OnChanged = [this] { OnIntervalChanged(View()); };
}

// A fresh view is built on each call; its pointers and its ShowInfo refer to this window, so a
// view must not outlive it.
ToolWindow MemoryWindow::View()
{
    ToolWindow view;
    view.PortCombo = &PortCombo;
    view.ConnButton = &ConnButton;
    view.VersionEdit = &VersionEdit;
    view.Com1BaudCombo = &Com1BaudCombo;
    view.Com1ParityCombo = &Com1ParityCombo;
    view.Com2BaudCombo = &Com2BaudCombo;
    view.Com2ParityCombo = &Com2ParityCombo;
    view.Com3BaudCombo = &Com3BaudCombo;
    view.Com3ParityCombo = &Com3ParityCombo;
    view.Com4BaudCombo = &Com4BaudCombo;
    view.Com4ParityCombo = &Com4ParityCombo;
    view.TimeoutEdit = &TimeoutEdit;
    view.IntervalEdit = &IntervalEdit;
    view.ReadButton = &ReadButton;
    view.SetButton = &SetButton;
    view.SendButton = &SendButton;
    view.SendTextEdit = &SendTextEdit;
    view.ReceiveTextEdit = &ReceiveTextEdit;
    // The text is recorded before it is forwarded, so Messages holds it even without showInfo.
    view.ShowInfo = [this](const Text &text) {
        Messages.push_back(text);
        if (m_showInfo)
            m_showInfo(text);
    };
    return view;
}
