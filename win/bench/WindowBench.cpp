// The Windows window under Wine, beside floors measured in the same run:
// start to a visible window beside a window with the same standard controls
// made with plain calls (and a bare one with none); READ and a full
// connection, click to result, beside a bare client that makes the same
// exchanges with the serial calls alone. Prints rows of scripts/bench's
// table. Run through scripts/wine-with-sim (the device's COM number in
// TQ5520_DEVICE_COM).
//
// Usage: win_bench RUNS TQ5520.EXE
//        win_bench --controls-window  (the floor's window: shows itself, ends on close)
//        win_bench --bare-window      (the same without a control)

#include "host/ports/PortDirectory.h"
#include "layout/WindowLayout.h"
#include "protocol/Commands.h"
#include "protocol/ConfigRecord.h"
#include "face/Face.h"
#include "face/Operations.h"
#include "protocol/Link.h"
#include "win/Controls.h"
#include "win/MessageEvents.h"
#include "win/Startup.h"
#include "win/Window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Fixed(double value, int decimals = 1)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void PrintRow(const std::string &figure, const std::string &measured, const std::string &floor,
              const std::string &overhead, const std::string &goal, bool met)
{
    std::printf("| %s | %s | %s | %s | %s | %s |\n", figure.c_str(), measured.c_str(), floor.c_str(), overhead.c_str(),
                goal.c_str(), met ? "yes" : "**no**");
    std::fflush(stdout);
}

[[noreturn]] void Fail(const std::string &why)
{
    std::fprintf(stderr, "win_bench: could not measure: %s\n", why.c_str());
    std::exit(1);
}

const wchar_t BareClass[] = L"TQ5520BareWindow";

// The tool's controls with plain calls: each of the layout table's controls
// of the same class, text, font, place and size, the drop-down lists with
// their items; no subclass, no port list, nothing of the tool's own.
void AddControls(HWND window)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    std::vector<std::pair<int, HFONT>> fonts;
    const std::wstring face = GbkToWide(MainWindowSettings().FontFace);
    for (const ControlLayout &layout : MainWindowLayout()) {
        const wchar_t *className = L"STATIC";
        DWORD style = WS_CHILD | WS_VISIBLE | (layout.TabStop ? WS_TABSTOP : 0);
        DWORD extended = 0;
        switch (layout.Kind) {
        case ControlKind::Label:
        case ControlKind::Frame:
            break;
        case ControlKind::Button:
            className = L"BUTTON";
            break;
        case ControlKind::Check:
            className = L"BUTTON";
            style |= BS_AUTOCHECKBOX;
            break;
        case ControlKind::Combo:
            className = L"COMBOBOX";
            style |= CBS_DROPDOWNLIST | WS_VSCROLL;
            break;
        case ControlKind::Edit:
            className = L"EDIT";
            style |= ES_AUTOHSCROLL;
            extended = WS_EX_CLIENTEDGE;
            break;
        }
        int x = layout.X, y = layout.Y;
        if (const ControlLayout *frame = layout.Parent ? FindControlLayout(layout.Parent) : nullptr) {
            x += frame->X;
            y += frame->Y;
        }
        const HWND control = CreateWindowExW(extended, className, GbkToWide(layout.StartText).c_str(), style, x, y,
                                             layout.Width, layout.Kind == ControlKind::Combo ? 160 : layout.Height,
                                             window, nullptr, instance, nullptr);
        auto font = std::find_if(fonts.begin(), fonts.end(), [&](auto &f) { return f.first == layout.FontPixels; });
        if (font == fonts.end())
            font = fonts.insert(fonts.end(), {layout.FontPixels, CreateFontW(-layout.FontPixels, 0, 0, 0, FW_NORMAL, 0, 0, 0,
                                                                             GB2312_CHARSET, 0, 0, 0, 0, face.c_str())});
        SendMessageW(control, WM_SETFONT, WPARAM(font->second), FALSE);
        if (layout.Kind == ControlKind::Combo) {
            // The closed part brought to the table's height, as the tool does.
            RECT closed;
            GetWindowRect(control, &closed);
            const LRESULT item = SendMessageW(control, CB_GETITEMHEIGHT, WPARAM(-1), 0);
            SendMessageW(control, CB_SETITEMHEIGHT, WPARAM(-1),
                         LPARAM(item + layout.Height - (closed.bottom - closed.top)));
        }
        const auto add = [control](const Text &item) {
            SendMessageW(control, CB_ADDSTRING, 0, LPARAM(GbkToWide(item).c_str()));
        };
        if (layout.Items == ComboItems::Baud)
            std::for_each(BaudTable.begin(), BaudTable.end(), add);
        else if (layout.Items == ComboItems::Parity)
            std::for_each(ParityTable.begin(), ParityTable.end(), add);
        else if (layout.Items == ComboItems::Ports)
            for (int n = 1; n <= 9; ++n)
                add("COM" + std::to_string(n));
    }
}

int BareWindow(bool withControls)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_DESTROY)
            PostQuitMessage(0);
        return DefWindowProcW(w, m, wp, lp);
    };
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = BareClass;
    RegisterClassW(&windowClass);
    const HWND window = CreateWindowExW(0, BareClass, L"bare", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT,
                                        CW_USEDEFAULT, 590, 588, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (withControls)
        AddControls(window);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}

// Starts the program, waits for its window of that class to be visible,
// closes it; the time from the start to the visible window.
double StartToVisible(std::wstring command, const wchar_t *windowClass)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const Clock::time_point start = Clock::now();
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        Fail("could not start a window program");
    HWND window = nullptr;
    double ms = -1;
    while (MsSince(start) < 60000) {
        window = FindWindowW(windowClass, nullptr);
        if (window != nullptr && IsWindowVisible(window)) {
            ms = MsSince(start);
            break;
        }
        // Each look is a request to the Wine server that the starting
        // program needs too: not too often.
        Sleep(5);
    }
    if (window != nullptr)
        PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (ms < 0)
        Fail("no window within a minute");
    return ms;
}

// The same exchanges as the tool makes, with the serial calls alone: close,
// 200 ms, open at 9600 8N1, send, read until 40 ms of silence. It waits in no
// steps: the tool looks at the reply every 20 ms, so up to one step of its
// overhead is its design.
class BareClient
{
public:
    explicit BareClient(int com) : m_path(L"\\\\.\\COM" + std::to_wstring(com)) {}
    ~BareClient() { Close(); }

    bool Exchange(const Text &command, Text &reply)
    {
        Close();
        Sleep(200);
        m_port = CreateFileW(m_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (m_port == INVALID_HANDLE_VALUE)
            return false;
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        GetCommState(m_port, &dcb);
        dcb.BaudRate = 9600;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fBinary = TRUE;
        SetCommState(m_port, &dcb);
        // Reads return at once; the silence is timed here.
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = MAXDWORD;
        SetCommTimeouts(m_port, &timeouts);
        PurgeComm(m_port, PURGE_RXCLEAR);
        DWORD written = 0;
        if (!WriteFile(m_port, command.data(), DWORD(command.size()), &written, nullptr) || written != command.size())
            return false;
        reply.clear();
        const Clock::time_point sent = Clock::now();
        Clock::time_point last = sent;
        char buffer[256];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(m_port, buffer, sizeof buffer, &got, nullptr))
                return false;
            if (got > 0) {
                reply.append(buffer, got);
                last = Clock::now();
            } else if (reply.empty() ? MsSince(sent) > 2000 : MsSince(last) >= 40) {
                break;
            } else {
                Sleep(1);
            }
        }
        return !reply.empty();
    }

private:
    void Close()
    {
        if (m_port != INVALID_HANDLE_VALUE)
            CloseHandle(m_port);
        m_port = INVALID_HANDLE_VALUE;
    }

    std::wstring m_path;
    HANDLE m_port = INVALID_HANDLE_VALUE;
};

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc == 2 && std::wstring(argv[1]) == L"--bare-window")
        return BareWindow(false);
    if (argc == 2 && std::wstring(argv[1]) == L"--controls-window")
        return BareWindow(true);
    if (argc != 3)
        Fail("usage: win_bench RUNS TQ5520.EXE");
    const int runs = std::max(1, _wtoi(argv[1]));
    const char *device = std::getenv("TQ5520_DEVICE_COM");
    if (device == nullptr)
        Fail("no TQ5520_DEVICE_COM: run through scripts/wine-with-sim");
    const int com = std::atoi(device);

    // Start to a visible window, in turns with the two floors' windows.
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring floor = L"\"" + std::wstring(self) + L"\"";
    std::vector<double> tool, bare, controls;
    for (int run = 0; run <= runs; ++run) { // run 0 warms up
        // Each in turn goes first, so that none always starts while the
        // X server and the Wine server still take down the same other's
        // window; a pause lets them finish most of it.
        double t = 0, b = 0, c = 0;
        for (int turn = 0; turn < 3; ++turn) {
            Sleep(100);
            switch ((run + turn) % 3) {
            case 0:
                t = StartToVisible(L"\"" + std::wstring(argv[2]) + L"\"", L"TQ5520MainWindow");
                break;
            case 1:
                b = StartToVisible(floor + L" --bare-window", BareClass);
                break;
            case 2:
                c = StartToVisible(floor + L" --controls-window", BareClass);
                break;
            }
        }
        if (run > 0) {
            tool.push_back(t);
            bare.push_back(b);
            controls.push_back(c);
        }
    }
    const double startMs = Median(tool);
    const double bareMs = Median(bare);
    const double controlsMs = Median(controls);
    PrintRow("Windows, under Wine: start to a visible window (median of " + std::to_string(runs) + ")",
             Fixed(startMs) + " ms",
             Fixed(controlsMs) + " ms: a Win32 window with the same " + std::to_string(MainWindowLayout().size()) +
                 " standard controls made with plain calls (a bare window with none: " + Fixed(bareMs) + " ms, " +
                 Fixed(startMs / bareMs, 2) + " ×)",
             Fixed(startMs - controlsMs) + " ms (" + Fixed(startMs / controlsMs, 2) + " × the floor)",
             "≤ 1.3 × the floor", startMs <= 1.3 * controlsMs);

    // READ and connection, in the window in this process.
    MessageEvents events;
    std::vector<Text> messages;
    PortDirectory ports;
    Win32Window window([&messages](const Text &text) { messages.push_back(text); });
    Link link(ports);
    Face face(window.View(), link, ports);
    window.WireTo(face);
    OnMainWindowCreated(face);
    window.ShowCentred();
    link.SerialPort.SetPortNumber(com);
    const auto click = [&](const char *name) {
        const Clock::time_point start = Clock::now();
        SendMessageW(window.Control(name), BM_CLICK, 0, 0);
        return MsSince(start);
    };
    BareClient client(com);
    const auto bareExchanges = [&](const std::vector<Text> &commands) {
        const Clock::time_point start = Clock::now();
        for (const Text &command : commands) {
            Text reply;
            if (!client.Exchange(command, reply))
                Fail("the bare client got no reply");
        }
        return MsSince(start);
    };

    std::vector<double> connect, bareConnect, read, bareRead;
    for (int run = 0; run <= runs; ++run) {
        const double c = click("ConnButton");
        if (!link.LinkOpen || !messages.empty())
            Fail("the window did not connect");
        const double r = click("ReadButton");
        if (!link.LinkOpen || !messages.empty())
            Fail("READ failed");
        click("ConnButton"); // disconnects
        link.SerialPort.Close();
        const double bc = bareExchanges({EnterSettingCommand, VersionCommand, ReadConfigCommand});
        const double br = bareExchanges({ReadConfigCommand});
        bareExchanges({LeaveSettingCommand});
        if (run > 0) {
            connect.push_back(c);
            read.push_back(r);
            bareConnect.push_back(bc);
            bareRead.push_back(br);
        }
    }
    const double readMs = Median(read);
    const double bareReadMs = Median(bareRead);
    PrintRow("Windows, under Wine: READ, click to configuration shown (median of " + std::to_string(runs) + ")",
             Fixed(readMs) + " ms", Fixed(bareReadMs) + " ms: bare Win32 client, same exchange",
             Fixed(readMs - bareReadMs) + " ms", "overhead ≤ one 20-ms step of the reply wait + 25 ms",
             readMs - bareReadMs <= 45);
    const double connectMs = Median(connect);
    const double bareConnectMs = Median(bareConnect);
    PrintRow("Windows, under Wine: full connection, click to connected (median of " + std::to_string(runs) + ")",
             Fixed(connectMs) + " ms", Fixed(bareConnectMs) + " ms: bare Win32 client, same three exchanges",
             Fixed(connectMs - bareConnectMs) + " ms",
             "overhead ≤ the 200-ms pause before opening + 3 × (one 20-ms step + 25 ms)",
             connectMs - bareConnectMs <= 335);
    return 0;
}
