#include "win/Window.h"

#include "face/InputRules.h"
#include "face/Routines.h"
#include "face/WindowView.h"
#include "layout/WindowLayout.h"
#include "win/Dpi.h"
#include "win/InfoBox.h"

#include <commctrl.h>
#include <imm.h>

#include <cstring>

namespace {

const wchar_t WindowClass[] = L"TQ5520MainWindow";
// An accepted choice of a drop-down list (the index of the control), handled
// once the notification is through.
constexpr UINT WM_ITEM_CHOSEN = WM_APP + 1;
// The controls' pending writes are due (PendingWrites).
constexpr UINT WM_MAKE_WRITES = WM_APP + 2;
constexpr int FirstControlId = 100;

// A key, a character, a mouse button, an input method's text, or an edit
// box's paste, cut, clear or undo.
bool UserInput(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_LBUTTONDOWN && message <= WM_MOUSELAST && message != WM_MOUSEWHEEL) ||
           (message >= WM_IME_STARTCOMPOSITION && message <= WM_IME_KEYLAST) || message == WM_IME_CHAR ||
           message == WM_PASTE || message == WM_CUT || message == WM_CLEAR || message == WM_UNDO || message == EM_UNDO;
}

bool FaceInstalled(const std::wstring &face)
{
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(wanted.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    bool found = false;
    const HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(
        screen, &wanted,
        [](const LOGFONTW *, const TEXTMETRICW *, DWORD, LPARAM found) -> int {
            *reinterpret_cast<bool *>(found) = true;
            return 0;
        },
        LPARAM(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

std::wstring ChooseFace()
{
    const WindowSettings &settings = MainWindowSettings();
    const std::wstring face = GbkToWide(settings.FontFace);
    if (FaceInstalled(face))
        return face;
    for (const char *fallback : settings.FallbackFaces) {
        const std::wstring stand = GbkToWide(fallback);
        if (FaceInstalled(stand))
            return stand;
    }
    return face;
}

// The window's outer rectangle at that DPI, centred in the monitor's work area.
RECT CentredOn(HMONITOR monitor, int dpi)
{
    const WindowSettings &settings = MainWindowSettings();
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    const RECT &area = info.rcWork;
    const int width = MulDiv(settings.OuterWidth, dpi, 96);
    const int height = MulDiv(settings.OuterHeight, dpi, 96);
    const int left = area.left + (area.right - area.left - width) / 2;
    const int top = area.top + (area.bottom - area.top - height) / 2;
    return {left, top, left + width, top + height};
}

void RegisterWindowClass(WNDPROC procedure)
{
    static const bool registered = [procedure] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(1));
        windowClass.hIconSm = windowClass.hIcon;
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        windowClass.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = WindowClass;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

struct ClassAndStyle
{
    const wchar_t *className;
    DWORD style;
    DWORD extendedStyle;
};

ClassAndStyle StyleOf(const ControlLayout &layout)
{
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    if (layout.TabStop)
        style |= WS_TABSTOP;
    if (!layout.Enabled)
        style |= WS_DISABLED;
    switch (layout.Kind) {
    case ControlKind::Label:
        return {L"STATIC", style | SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, 0};
    case ControlKind::Button:
        return {L"BUTTON", style | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER, 0};
    case ControlKind::Check:
        return {L"BUTTON", style | BS_AUTOCHECKBOX | BS_LEFT | BS_VCENTER, 0};
    case ControlKind::Frame:
        return {L"STATIC", style | SS_OWNERDRAW, 0};
    case ControlKind::Combo:
        return {L"COMBOBOX", style | CBS_DROPDOWNLIST | WS_VSCROLL, 0};
    case ControlKind::Edit: {
        style |= ES_AUTOHSCROLL | (layout.Align == TextAlign::Centre ? ES_CENTER : ES_LEFT);
        if (layout.Border == EditBorder::Sunken)
            return {L"EDIT", style, WS_EX_CLIENTEDGE};
        return {L"EDIT", style | WS_BORDER, 0};
    }
    }
    return {L"STATIC", style, 0};
}

// The recessed edge over the whole border. A visual style draws the edge
// of WS_EX_CLIENTEDGE as one flat grey line (Windows' and Wine's alike).
void DrawSunkenEdge(HWND control)
{
    RECT outer;
    GetWindowRect(control, &outer);
    OffsetRect(&outer, -outer.left, -outer.top);
    const HDC dc = GetWindowDC(control);
    DrawEdge(dc, &outer, EDGE_SUNKEN, BF_RECT);
    ReleaseDC(control, dc);
}

COLORREF ColourOf(uint32_t rgb)
{
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

} // namespace

Win32Window::Win32Window(std::function<void(const Text &)> answer)
    : m_answer(std::move(answer))
{
    RegisterWindowClass(Procedure);
    m_face = ChooseFace();
    const WindowSettings &settings = MainWindowSettings();
    // Made where it will show, so that showing it moves nothing (a move
    // costs Wine a round trip to the X server).
    const RECT place = CentredOn(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), int(DpiForSystem()));
    m_window = CreateWindowExW(0, WindowClass, GbkToWide(settings.Title).c_str(),
                               WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, place.left, place.top,
                               place.right - place.left, place.bottom - place.top, nullptr, nullptr,
                               GetModuleHandleW(nullptr), this);
    if (m_window == nullptr) {
        // Without its window the program cannot run at all.
        MessageBoxW(nullptr, L"The window could not be created.", L"Info: ", MB_OK | MB_TASKMODAL);
        ExitProcess(1);
    }
    const UINT dpi = DpiForWindow(m_window);
    m_dpi = dpi != 0 ? int(dpi) : 96;
    m_focus = std::make_unique<FocusKeeper>(m_window);
    m_pending = std::make_unique<PendingWrites>(m_window, WM_MAKE_WRITES);
    Build();
    m_pending->MakeAll();
}

Win32Window::~Win32Window()
{
    if (m_window != nullptr) {
        m_wiredTo = nullptr;
        DestroyWindow(m_window);
    }
    for (const auto &[pixels, font] : m_fonts)
        DeleteObject(font);
}

int Win32Window::Scaled(int pixels) const
{
    return MulDiv(pixels, m_dpi, 96);
}

void Win32Window::Build()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    int index = 0;
    for (const ControlLayout &layout : MainWindowLayout()) {
        const ClassAndStyle kind = StyleOf(layout);
        const std::wstring text = layout.Kind == ControlKind::Edit ? std::wstring() : GbkToWide(layout.StartText);
        // Made in its place: under Wine each move of a control costs a
        // round trip to the server, and a drop-down list's several.
        const RECT place = PlaceOf(layout);
        const HWND control =
            CreateWindowExW(kind.extendedStyle, kind.className, text.c_str(), kind.style, place.left, place.top,
                            place.right - place.left, place.bottom - place.top, m_window,
                            HMENU(INT_PTR(FirstControlId + index)), instance, nullptr);
        m_controls.push_back({&layout, control});
        // Font before any item or text: each later change of a drop-down
        // list costs its list a new layout.
        Dress(m_controls.back());
        switch (layout.Kind) {
        case ControlKind::Check:
            SendMessageW(control, BM_SETCHECK, layout.Checked ? BST_CHECKED : BST_UNCHECKED, 0);
            break;
        case ControlKind::Button:
            m_buttons[layout.Name] = std::make_unique<Win32Button>(control, *m_focus, *m_pending);
            m_buttons[layout.Name]->SetCaption(layout.StartText);
            break;
        case ControlKind::Edit:
            // An input method would hand over composed text past the key
            // filter: the number boxes have none.
            if (layout.DigitsOnly)
                ImmAssociateContextEx(control, nullptr, 0);
            m_edits[layout.Name] = std::make_unique<Win32Edit>(control, layout.LongestInput, *m_pending);
            m_edits[layout.Name]->SetContent(layout.StartText);
            break;
        case ControlKind::Combo: {
            auto combo = std::make_unique<Win32Combo>(control);
            FillStartItems(*combo, layout.Items);
            m_combos[layout.Name] = std::move(combo);
            break;
        }
        case ControlKind::Label:
        case ControlKind::Frame:
            break;
        }
        // The control's own handling last: it is for the user's keys, focus
        // and the recessed edge, and under Wine each message to a subclassed
        // control costs a round trip to the server.
        SetWindowSubclass(control, ControlProcedure, 1, DWORD_PTR(this));
        ++index;
    }
    // Frames behind every control, so that none draws over one. The order
    // of the rest, the order of the tab stops, stays the table's.
    for (const Built &built : m_controls) {
        if (built.layout->Kind == ControlKind::Frame)
            SetWindowPos(built.control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

HFONT Win32Window::FontOfHeight(int pixels)
{
    HFONT &font = m_fonts[pixels];
    if (font == nullptr)
        font = CreateFontW(-Scaled(pixels), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, m_face.c_str());
    return font;
}

// Places every control and gives it its font, at the window's DPI.
void Win32Window::PlaceControls()
{
    std::map<int, HFONT> old;
    old.swap(m_fonts);
    m_comboItemHeights.clear();
    for (const Built &built : m_controls) {
        const RECT place = PlaceOf(*built.layout);
        SetWindowPos(built.control, nullptr, place.left, place.top, place.right - place.left,
                     place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
        Dress(built);
    }
    for (const auto &[pixels, font] : old)
        DeleteObject(font);
    InvalidateRect(m_window, nullptr, TRUE);
}

// Where a control goes in the window's client area, at the window's DPI. A
// drop-down list gets room for its opened list; Dress brings its closed part
// to the table's height.
RECT Win32Window::PlaceOf(const ControlLayout &layout) const
{
    int x = layout.X;
    int y = layout.Y;
    if (layout.Parent != nullptr) {
        const ControlLayout *frame = FindControlLayout(layout.Parent);
        x += frame->X;
        y += frame->Y;
    }
    int height = Scaled(layout.Height);
    if (layout.Kind == ControlKind::Combo)
        height = std::max(Scaled(160), height);
    return {Scaled(x), Scaled(y), Scaled(x) + Scaled(layout.Width), Scaled(y) + height};
}

void Win32Window::Dress(const Built &built)
{
    const ControlLayout &layout = *built.layout;
    SendMessageW(built.control, WM_SETFONT, WPARAM(FontOfHeight(layout.FontPixels)), FALSE);
    if (layout.Kind != ControlKind::Combo)
        return;
    // The closed part's height follows the item height, but what it reads
    // back as need not be what was asked for (Wine adds a margin): the asked
    // one is corrected, once for each font and height.
    const int height = Scaled(layout.Height);
    LRESULT &asked = m_comboItemHeights[{layout.FontPixels, height}];
    const LRESULT own = SendMessageW(built.control, CB_GETITEMHEIGHT, WPARAM(-1), 0);
    if (asked == 0)
        asked = own;
    else if (asked != own)
        SendMessageW(built.control, CB_SETITEMHEIGHT, WPARAM(-1), LPARAM(asked));
    for (int attempt = 0; attempt < 4; ++attempt) {
        RECT closed;
        GetWindowRect(built.control, &closed);
        const int difference = height - int(closed.bottom - closed.top);
        if (difference == 0)
            break;
        asked += difference;
        SendMessageW(built.control, CB_SETITEMHEIGHT, WPARAM(-1), LPARAM(asked));
    }
}

void Win32Window::ShowCentred()
{
    const RECT place = CentredOn(MonitorFromWindow(m_window, MONITOR_DEFAULTTOPRIMARY), m_dpi);
    RECT now;
    GetWindowRect(m_window, &now);
    if (!EqualRect(&now, &place))
        SetWindowPos(m_window, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                     SWP_NOZORDER);
    ShowWindow(m_window, SW_SHOWNORMAL);
    UpdateWindow(m_window);
    for (const Built &built : m_controls) {
        if ((GetWindowLongW(built.control, GWL_STYLE) & (WS_TABSTOP | WS_DISABLED)) == WS_TABSTOP) {
            SetFocus(built.control);
            break;
        }
    }
}

HWND Win32Window::Control(const char *name) const
{
    if (m_closed)
        return nullptr;
    for (const Built &built : m_controls) {
        if (std::strcmp(built.layout->Name, name) == 0)
            return built.control;
    }
    return nullptr;
}

const Win32Window::Built *Win32Window::Find(HWND control) const
{
    for (const Built &built : m_controls) {
        if (built.control == control)
            return &built;
    }
    return nullptr;
}

ToolWindow Win32Window::View()
{
    return ViewByName({[this](const char *name) { return m_edits.at(name).get(); },
                       [this](const char *name) { return m_buttons.at(name).get(); },
                       [this](const char *name) { return m_combos.at(name).get(); }},
                      [this](const Text &text) { ShowInfo(text); });
}

// Each event runs the routine the layout table gives it (OnCommand).
void Win32Window::WireTo(Face &face)
{
    m_wiredTo = &face;
    for (const Built &built : m_controls) {
        if (built.layout->Kind == ControlKind::Edit && built.layout->ContentChanged != Routine::None)
            m_edits.at(built.layout->Name)->OnContentChanged = [this, routine = built.layout->ContentChanged] {
                RunRoutine(routine);
            };
    }
}

void Win32Window::ShowInfo(const Text &text)
{
    if (m_closed)
        return;
    if (m_answer) {
        m_answer(text);
        return;
    }
    // The window as the routine has left it, under the box.
    m_pending->MakeAll();
    ShowInfoBox(m_window, GbkToWide(text));
}

LRESULT CALLBACK Win32Window::Procedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_NCCREATE) {
        auto *self = static_cast<Win32Window *>(reinterpret_cast<CREATESTRUCTW *>(l)->lpCreateParams);
        self->m_window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(self));
    }
    auto *self = reinterpret_cast<Win32Window *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(window, message, w, l);
    return self->Handle(message, w, l);
}

LRESULT Win32Window::Handle(UINT message, WPARAM w, LPARAM l)
{
    switch (message) {
    case WM_COMMAND: {
        const int index = int(LOWORD(w)) - FirstControlId;
        if (l != 0 && index >= 0 && index < int(m_controls.size()))
            OnCommand(index, HIWORD(w));
        return 0;
    }
    case WM_ITEM_CHOSEN: {
        const size_t index = size_t(w);
        if (m_wiredTo != nullptr && !m_closed && index < m_controls.size())
            RunRoutine(m_controls[index].layout->ItemChosen);
        return 0;
    }
    case WM_CTLCOLORSTATIC: {
        const Built *built = Find(HWND(l));
        if (built == nullptr || built->layout->Kind == ControlKind::Edit)
            break;
        const HDC dc = HDC(w);
        SetTextColor(dc, ColourOf(built->layout->TextColour));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return LRESULT(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_MAKE_WRITES:
        m_pending->Posted();
        return 0;
    case WM_DRAWITEM: {
        // A frame: a plain black outline one pixel wide, not filled.
        const auto *item = reinterpret_cast<const DRAWITEMSTRUCT *>(l);
        FrameRect(item->hDC, &item->rcItem, HBRUSH(GetStockObject(BLACK_BRUSH)));
        return TRUE;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // With the focus nowhere, keys come as system keys; Alt+Escape is
        // Windows' own.
        if (w == VK_ESCAPE && (l & KF_ALTDOWN << 16) == 0) {
            PostMessageW(m_window, WM_CLOSE, 0, 0);
            return 0;
        }
        break;
    case WM_SETFOCUS:
        if (m_focus)
            m_focus->WindowFocused();
        return 0;
    case WM_DPICHANGED: {
        m_dpi = HIWORD(w);
        const RECT *suggested = reinterpret_cast<const RECT *>(l);
        SetWindowPos(m_window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        PlaceControls();
        return 0;
    }
    case WM_DESTROY:
        OnDestroy();
        return 0;
    default:
        break;
    }
    // No handler for the close request: closing is never refused.
    return DefWindowProcW(m_window, message, w, l);
}

// The routine's last writes reach the controls before the event is through.
void Win32Window::RunRoutine(Routine routine)
{
    Run(routine, *m_wiredTo);
    m_pending->MakeAll();
}

void Win32Window::OnCommand(int index, int code)
{
    const ControlLayout &layout = *m_controls[size_t(index)].layout;
    switch (layout.Kind) {
    case ControlKind::Edit:
        if (code == EN_CHANGE)
            m_edits.at(layout.Name)->OnEditChanged();
        break;
    case ControlKind::Button:
        // A button disabled by the routine that runs is not pressed, also
        // before the window has made that write.
        if (code == BN_CLICKED && m_wiredTo != nullptr && !m_buttons.at(layout.Name)->Disabled())
            RunRoutine(layout.Clicked);
        break;
    case ControlKind::Combo:
        // A list is refilled before it opens; a final choice is handled after
        // the notification, through the queue.
        if (code == CBN_DROPDOWN && m_wiredTo != nullptr)
            RunRoutine(layout.ListOpening);
        else if (code == CBN_SELENDOK && layout.ItemChosen != Routine::None)
            PostMessageW(m_window, WM_ITEM_CHOSEN, WPARAM(index), 0);
        break;
    default:
        break;
    }
}

void Win32Window::OnDestroy()
{
    m_closed = true;
    for (auto &[name, edit] : m_edits)
        edit->Detach();
    for (auto &[name, combo] : m_combos)
        combo->Detach();
    for (auto &[name, button] : m_buttons)
        button->Detach();
    if (m_wiredTo != nullptr)
        OnMainWindowClosing(*m_wiredTo);
    m_window = nullptr;
}

LRESULT CALLBACK Win32Window::ControlProcedure(HWND control, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR self)
{
    auto *window = reinterpret_cast<Win32Window *>(self);
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(control, ControlProcedure, 1);
        return DefSubclassProc(control, message, w, l);
    }
    const Built *built = window->Find(control);
    if (built == nullptr)
        return DefSubclassProc(control, message, w, l);
    return window->HandleControlMessage(control, *built->layout, message, w, l);
}

// Escape closes the window from any control, Tab moves between the tab
// stops, Enter presses a button as Space does, and the number boxes take
// only digits and minus from the keyboard. The focus keeper hears where the
// focus goes, and a box with a recessed edge has it drawn.
LRESULT Win32Window::HandleControlMessage(HWND control, const ControlLayout &layout, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_SETFOCUS)
        m_focus->ControlFocused(control);
    // The user's input meets the controls as the program has written them,
    // also input queued before the message that makes the writes.
    if (UserInput(message))
        m_pending->MakeAll();
    if (message == WM_NCPAINT && layout.Kind == ControlKind::Edit && layout.Border == EditBorder::Sunken) {
        const LRESULT result = DefSubclassProc(control, message, w, l);
        DrawSunkenEdge(control);
        return result;
    }
    // Asked only for the keys it decides: asking costs a message of its own
    // through this procedure, for every message the control gets.
    const auto listOpen = [&] {
        return layout.Kind == ControlKind::Combo && SendMessageW(control, CB_GETDROPPEDSTATE, 0, 0) != 0;
    };
    if (message == WM_KEYDOWN && w == VK_ESCAPE && !listOpen()) {
        PostMessageW(m_window, WM_CLOSE, 0, 0);
        return 0;
    }
    if (message == WM_KEYDOWN && w == VK_TAB) {
        const bool back = GetKeyState(VK_SHIFT) < 0;
        if (const HWND next = GetNextDlgTabItem(m_window, control, back))
            SetFocus(next);
        return 0;
    }
    if (message == WM_KEYDOWN && w == VK_RETURN && layout.Kind == ControlKind::Button) {
        // Once per press, not again while the key repeats.
        if ((l & KF_REPEAT << 16) == 0)
            SendMessageW(m_window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED), LPARAM(control));
        return 0;
    }
    if (message == WM_CHAR && (w == VK_ESCAPE || w == VK_TAB) && !listOpen())
        return 0;
    // 0x7F (Ctrl+Backspace) is no editing key to an edit control, which
    // would show it as a box.
    if (message == WM_CHAR && layout.DigitsOnly && (w == 0x7F || !TypedCharacterAllowed(true, char32_t(w))))
        return 0;
    return DefSubclassProc(control, message, w, l);
}
