#include "win/Controls.h"

#include "face/InputRules.h"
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

namespace {

// Writes to a visible button or drop-down list with its drawing held back;
// it is drawn with the window's next paint instead, at the next wait. Both
// draw themselves at once at each write: for a button that costs Wine about
// half a millisecond, against 0.2 held. (An edit box only asks for a paint,
// and holding its drawing costs more than it spares. A hidden control is
// left so: turning drawing on again would show it.)
template <typename Write>
void DrawnLater(HWND control, Write write)
{
    const bool shown = (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
    if (shown)
        SendMessageW(control, WM_SETREDRAW, FALSE, 0);
    write();
    if (shown) {
        SendMessageW(control, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    }
}

} // namespace

std::wstring WindowTextOf(HWND control)
{
    std::wstring text(size_t(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(control, text.data(), int(text.size()))));
    return text;
}

Win32Button::Win32Button(HWND control, FocusKeeper &focus, PendingWrites &pending)
    : m_control(control)
    , m_focus(focus)
    , m_pending(pending)
    , m_shownOnControl(WindowTextOf(control))
    , m_disabled(IsWindowEnabled(control) == FALSE)
{
}

void Win32Button::SetCaption(const Text &caption)
{
    m_bytes = caption;
    m_shown = GbkToWide(caption).c_str();
    if (m_control)
        m_pending.Add(this);
}

void Win32Button::SetDisabled(bool disabled)
{
    m_disabled = disabled;
    if (m_control)
        m_pending.Add(this);
}

void Win32Button::MakeWrites()
{
    if (!m_control)
        return;
    // What the control has already changes nothing on the screen.
    if (m_shownOnControl != m_shown) {
        m_shownOnControl = m_shown;
        DrawnLater(m_control, [this] { SetWindowTextW(m_control, m_shown.c_str()); });
    }
    if ((IsWindowEnabled(m_control) != FALSE) == m_disabled)
        DrawnLater(m_control, [this] { m_focus.SetEnabled(m_control, !m_disabled); });
}

Text Win32Button::Caption() const
{
    return m_bytes;
}

Win32Edit::Win32Edit(HWND control, std::size_t longestInput, PendingWrites &pending)
    : m_control(control)
    , m_longestInput(longestInput)
    , m_pending(pending)
{
    // A first cut in characters, never tighter than the one in bytes.
    SendMessageW(m_control, EM_SETLIMITTEXT, longestInput, 0);
}

Text Win32Edit::Content() const
{
    if (!m_control || m_waiting)
        return m_bytes;
    const std::wstring shown = WindowTextOf(m_control);
    return shown == m_shown ? m_bytes : WideToGbk(shown);
}

void Win32Edit::SetContent(const Text &content)
{
    if (m_control && !OnContentChanged) {
        m_bytes = content;
        m_shown = GbkToWide(content).c_str();
        m_waiting = true;
        m_pending.Add(this);
        return;
    }
    // A handler may write again from inside this write.
    const bool writing = std::exchange(m_writing, true);
    const bool changed = std::exchange(m_changedInWrite, false);
    // The control shows the text up to a zero byte.
    const std::wstring shown = GbkToWide(content).c_str();
    // The same text again changes nothing on the screen; the write still
    // raises its event below.
    const bool same = shown == m_shown && m_control && WindowTextOf(m_control) == shown;
    m_bytes = content;
    m_shown = shown;
    if (m_control && !same)
        SetWindowTextW(m_control, m_shown.c_str());
    if (!m_changedInWrite) {
        m_changedInWrite = true;
        RaiseChanged();
    }
    m_writing = writing;
    m_changedInWrite = changed;
}

void Win32Edit::MakeWrites()
{
    if (!m_control || !std::exchange(m_waiting, false))
        return;
    // The same text again changes nothing on the screen. The change the
    // write raises is the program's, which nobody hears.
    if (WindowTextOf(m_control) != m_shown) {
        const bool writing = std::exchange(m_writing, true);
        const bool changed = std::exchange(m_changedInWrite, true);
        SetWindowTextW(m_control, m_shown.c_str());
        m_writing = writing;
        m_changedInWrite = changed;
    }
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
    // What the edit put in is cut so that the whole fits.
    const std::optional<CutEdit> cut = CutToLongestInput(std::u16string(m_shown.begin(), m_shown.end()),
                                                         std::u16string(now.begin(), now.end()), m_longestInput);
    if (cut) {
        now.assign(cut->Text.begin(), cut->Text.end());
        m_cutting = true;
        SetWindowTextW(m_control, now.c_str());
        m_cutting = false;
        SendMessageW(m_control, EM_SETSEL, WPARAM(cut->Caret), LPARAM(cut->Caret));
    }
    m_shown = now;
    m_bytes = WideToGbk(now);
    RaiseChanged();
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
    if (!m_control)
        m_selectionWhenGone = index;
    // The same selection again changes nothing on the screen.
    else if (index != Selection())
        DrawnLater(m_control, [&] { SendMessageW(m_control, CB_SETCURSEL, WPARAM(index), 0); });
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
