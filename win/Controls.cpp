#include "win/Controls.h"

#include "host/Encoding.h"

#include <algorithm>

std::wstring GbkToWide(const Text &text)
{
    const std::u16string wide = GbkToUtf16(text);
    return std::wstring(wide.begin(), wide.end());
}

Text WideToGbk(const std::wstring &text)
{
    return Utf16ToGbk(std::u16string(text.begin(), text.end()));
}

std::wstring WindowTextOf(HWND control)
{
    std::wstring text(size_t(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(control, text.data(), int(text.size()))));
    return text;
}

void Win32Button::SetCaption(const Text &caption)
{
    m_bytes = caption;
    m_shown = GbkToWide(caption).c_str();
    if (m_control)
        SetWindowTextW(m_control, m_shown.c_str());
}

void Win32Button::SetDisabled(bool disabled)
{
    if (m_control)
        m_focus.SetEnabled(m_control, !disabled);
}

Text Win32Button::Caption() const
{
    if (!m_control)
        return m_bytes;
    const std::wstring shown = WindowTextOf(m_control);
    return shown == m_shown ? m_bytes : WideToGbk(shown);
}

Win32Edit::Win32Edit(HWND control, std::size_t longestInput)
    : m_control(control)
    , m_longestInput(longestInput)
{
    // A first cut in characters, never tighter than the one in bytes.
    SendMessageW(m_control, EM_SETLIMITTEXT, longestInput, 0);
}

Text Win32Edit::Content() const
{
    if (!m_control)
        return m_bytes;
    const std::wstring shown = WindowTextOf(m_control);
    return shown == m_shown ? m_bytes : WideToGbk(shown);
}

void Win32Edit::SetContent(const Text &content)
{
    // A handler may write again from inside this write.
    const bool writing = std::exchange(m_writing, true);
    const bool changed = std::exchange(m_changedInWrite, false);
    m_bytes = content;
    // The control shows the text up to a zero byte.
    m_shown = GbkToWide(content).c_str();
    if (m_control)
        SetWindowTextW(m_control, m_shown.c_str());
    if (!m_changedInWrite) {
        m_changedInWrite = true;
        RaiseChanged();
    }
    m_writing = writing;
    m_changedInWrite = changed;
}

void Win32Edit::OnEditChanged()
{
    if (m_cutting)
        return;
    if (m_writing) {
        if (!m_changedInWrite) {
            m_changedInWrite = true;
            RaiseChanged();
        }
        return;
    }
    // The user's edit: typing, pasting, undo.
    std::wstring now = WindowTextOf(m_control);
    CutToLongestInput(now);
    m_shown = now;
    m_bytes = WideToGbk(now);
    RaiseChanged();
}

// What the edit put in is cut so that the whole fits; the rest of the text
// stays as it was.
void Win32Edit::CutToLongestInput(std::wstring &now)
{
    if (m_longestInput == 0 || WideToGbk(now).size() <= m_longestInput)
        return;
    const std::wstring &before = m_shown;
    size_t head = 0;
    while (head < before.size() && head < now.size() && before[head] == now[head])
        ++head;
    size_t tail = 0;
    while (tail < before.size() - head && tail < now.size() - head
           && before[before.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    const std::wstring kept = now.substr(0, head) + now.substr(now.size() - tail);
    const size_t room = m_longestInput - std::min(m_longestInput, WideToGbk(kept).size());
    const std::wstring offered = now.substr(head, now.size() - head - tail);
    std::wstring inserted;
    size_t used = 0;
    for (size_t i = 0; i < offered.size();) {
        const size_t length = IS_HIGH_SURROGATE(offered[i]) && i + 1 < offered.size() ? 2 : 1;
        const size_t bytes = WideToGbk(offered.substr(i, length)).size();
        if (used + bytes > room)
            break;
        inserted += offered.substr(i, length);
        used += bytes;
        i += length;
    }
    now = now.substr(0, head) + inserted + now.substr(now.size() - tail);
    m_cutting = true;
    SetWindowTextW(m_control, now.c_str());
    m_cutting = false;
    const DWORD caret = DWORD(head + inserted.size());
    SendMessageW(m_control, EM_SETSEL, caret, caret);
}

void Win32Edit::RaiseChanged()
{
    if (OnContentChanged)
        OnContentChanged();
}

void Win32Edit::Detach()
{
    m_bytes = Content();
    m_shown = GbkToWide(m_bytes);
    m_control = nullptr;
}

int Win32Combo::Selection() const
{
    if (!m_control)
        return m_selectionWhenGone;
    const LRESULT selected = SendMessageW(m_control, CB_GETCURSEL, 0, 0);
    return selected == CB_ERR ? -1 : int(selected);
}

void Win32Combo::SetSelection(int index)
{
    index = std::clamp(index, -1, Count() - 1);
    if (m_control)
        SendMessageW(m_control, CB_SETCURSEL, WPARAM(index), 0);
    else
        m_selectionWhenGone = index;
}

int Win32Combo::ItemValue(int index) const
{
    if (index < 0 || index >= Count())
        return -1;
    return m_items[size_t(index)].second;
}

Text Win32Combo::ItemText(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return m_items[size_t(index)].first;
}

int Win32Combo::AddItem(const Text &text, int value)
{
    m_items.emplace_back(text, value);
    if (m_control) {
        // Not sorted: the item goes to the end; the selection stays.
        SendMessageW(m_control, CB_ADDSTRING, 0, LPARAM(GbkToWide(text).c_str()));
    }
    return Count() - 1;
}

void Win32Combo::Clear()
{
    m_items.clear();
    m_selectionWhenGone = -1;
    if (m_control)
        SendMessageW(m_control, CB_RESETCONTENT, 0, 0);
}

void Win32Combo::Detach()
{
    m_selectionWhenGone = Selection();
    m_control = nullptr;
}
