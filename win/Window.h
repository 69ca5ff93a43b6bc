#pragma once

#include "host/Text.h"
#include "face/ToolWindow.h"
#include "layout/WindowLayout.h"
#include "win/Controls.h"
#include "win/FocusKeeper.h"
#include "win/PendingWrites.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

class Face;

// The one fixed window on Windows, built from the layout table with the
// standard controls. Frames are drawn outlines behind their controls; the
// controls are the window's own children, placed at the frame's corner plus
// their place in it, so that every notification comes to the window. Sizes
// are the table's at 96 DPI, scaled for the monitor the window is on.
class Win32Window
{
public:
    // Messages go to answer instead of a box when one is given.
    explicit Win32Window(std::function<void(const Text &)> answer = nullptr);
    ~Win32Window();
    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    HWND Handle() const { return m_window; }
    // The control of that layout name; nullptr once the window is gone.
    HWND Control(const char *name) const;
    ToolWindow View();
    // Connects each control's events to the routines the layout table gives
    // them, and the window's close to its own.
    void WireTo(Face &face);
    // Shows the window with its outer frame centred on its monitor.
    void ShowCentred();
    // The information box (ShowInfoBox) over the window. Nothing once the
    // window has closed.
    void ShowInfo(const Text &text);
    // The user has closed the window (close box, system menu or Escape).
    bool Closed() const { return m_closed; }
    int Dpi() const { return m_dpi; }
    // The face the controls' fonts ask for: the table's, or where the system
    // lacks it, the first stand-in it has.
    const std::wstring &FontFace() const { return m_face; }
    // Pixels at the window's DPI for a length in pixels at 96 DPI.
    int Scaled(int pixels) const;

private:
    struct Built
    {
        const ControlLayout *layout;
        HWND control;
    };

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    static LRESULT CALLBACK ControlProcedure(HWND control, UINT message, WPARAM w, LPARAM l, UINT_PTR id, DWORD_PTR self);
    LRESULT Handle(UINT message, WPARAM w, LPARAM l);
    LRESULT HandleControlMessage(HWND control, const ControlLayout &layout, UINT message, WPARAM w, LPARAM l);
    void Build();
    void PlaceControls();
    RECT PlaceOf(const ControlLayout &layout) const;
    void Dress(const Built &built);
    HFONT FontOfHeight(int pixels);
    void RunRoutine(Routine routine);
    void OnCommand(int index, int code);
    void OnDestroy();
    const Built *Find(HWND control) const;

    std::function<void(const Text &)> m_answer;
    HWND m_window = nullptr;
    int m_dpi = 96;
    std::wstring m_face;
    bool m_closed = false;
    std::unique_ptr<FocusKeeper> m_focus;
    std::unique_ptr<PendingWrites> m_pending;
    std::vector<Built> m_controls;
    std::map<int, HFONT> m_fonts; // by height at 96 DPI
    // A drop-down list's item height that gives its closed part the height
    // asked for, by font height at 96 DPI and that height.
    std::map<std::pair<int, int>, LRESULT> m_comboItemHeights;
    std::map<std::string, std::unique_ptr<Win32Edit>> m_edits;
    std::map<std::string, std::unique_ptr<Win32Combo>> m_combos;
    std::map<std::string, std::unique_ptr<Win32Button>> m_buttons;

    Face *m_wiredTo = nullptr; // what the events run on, once wired
};
