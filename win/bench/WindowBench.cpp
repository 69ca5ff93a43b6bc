// The Windows window under Wine, beside floors measured in the same run:
// start to a visible window beside a window with the same standard controls
// made with plain calls (and a bare one with none); READ and a full
// connection, click to result, beside a bare client that makes the same
// exchanges with the serial calls alone. Prints rows of scripts/bench's
// table. Run through scripts/wine-with-sim (the device's COM number in
// TQ5520_DEVICE_COM).
//
// Usage: win_bench RUNS TQ5520.EXE [--exchanges]  (--exchanges: READ and the connection only)
//        win_bench --controls-window  (the floor's window: shows itself, ends on close)
//        win_bench --bare-window      (the same without a control)

#include "face/ConfigView.h"
#include "face/Face.h"
#include "face/Operations.h"
#include "host/WindowsTimer.h"
#include "host/ports/PortDirectory.h"
#include "layout/WindowLayout.h"
#include "protocol/Commands.h"
#include "protocol/ConfigRecord.h"
#include "protocol/Link.h"
#include "win/Controls.h"
#include "win/MessageEvents.h"
#include "win/Startup.h"
#include "win/Window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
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

// The floor of a click, as on Linux: the same commands with the serial calls
// alone, the protocol's timed waits waited as the tool waits them, on this
// thread and on the same timer (the reopen's pause, the command's time on the
// line, the reply wait's 20-ms steps), the port opened again before each
// command, and the reply's end told by a bare reader.
class BareClient
{
public:
    explicit BareClient(int com) : m_path(L"\\\\.\\COM" + std::to_wstring(com))
    {
        for (HANDLE *event : {&m_stop, &m_switch, &m_switched, &m_ended})
            *event = CreateEventW(nullptr, event == &m_ended, FALSE, nullptr);
        m_reader = std::thread(&BareClient::Read, this);
    }
    ~BareClient()
    {
        Close();
        SetEvent(m_stop);
        m_reader.join();
        for (HANDLE event : {m_stop, m_switch, m_switched, m_ended})
            CloseHandle(event);
    }

    // The time the click took in ms; negative when a command got no reply.
    // The port stays open after it, as the tool's does while connected.
    double Click(const std::vector<Text> &commands, bool connecting)
    {
        const Clock::time_point start = Clock::now();
        if (connecting)
            Wait(200);
        for (const Text &command : commands) {
            Close();
            Wait(200);
            if (!Open())
                return -1;
            PurgeComm(m_port, PURGE_RXCLEAR);
            ResetEvent(m_ended);
            OVERLAPPED write{};
            write.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            DWORD written = 0;
            if (!WriteFile(m_port, command.data(), DWORD(command.size()), nullptr, &write) &&
                GetLastError() != ERROR_IO_PENDING)
                return -1;
            GetOverlappedResult(m_port, &write, &written, TRUE);
            CloseHandle(write.hEvent);
            Wait(double(command.size()) * 10000.0 / 9600.0);
            bool ended = false;
            for (int step = 0; step < 100 && !ended; ++step) {
                Wait(20);
                ended = WaitForSingleObject(m_ended, 0) == WAIT_OBJECT_0;
            }
            if (!ended)
                return -1;
        }
        return MsSince(start);
    }

    // As the tool's disconnection leaves it: the port closed, for the
    // tool's turn on it.
    void Release() { Close(); }

private:
    // A plain wait on the tool's kind of timer.
    void Wait(double ms)
    {
        m_timer.Arm(Clock::now() + std::chrono::microseconds(static_cast<long long>(ms * 1000)));
        WaitForSingleObject(m_timer.Handle(), INFINITE);
    }

    bool Open()
    {
        m_port = CreateFileW(m_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED, nullptr);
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
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = 1;
        SetCommTimeouts(m_port, &timeouts);
        Switch(m_port);
        return true;
    }

    void Close()
    {
        if (m_port == INVALID_HANDLE_VALUE)
            return;
        Switch(INVALID_HANDLE_VALUE);
        CloseHandle(m_port);
        m_port = INVALID_HANDLE_VALUE;
    }

    // Hands the reader the port to read, and waits until it has let go of
    // the one before.
    void Switch(HANDLE port)
    {
        m_next = port;
        SetEvent(m_switch);
        WaitForSingleObject(m_switched, INFINITE);
    }

    // The bare reader, one thread for the client's life: reads the port and
    // tells the end of a reply once the line has been silent for 40 ms.
    void Read()
    {
        WindowsTimer silence;
        OVERLAPPED read{};
        read.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        char buffer[4096];
        HANDLE port = INVALID_HANDLE_VALUE;
        bool pending = false;
        std::optional<Clock::time_point> last;
        const auto giveUp = [&] {
            DWORD n = 0;
            if (pending) {
                CancelIoEx(port, &read);
                GetOverlappedResult(port, &read, &n, TRUE);
            }
            pending = false;
            return n;
        };
        for (;;) {
            if (port != INVALID_HANDLE_VALUE && !pending) {
                ResetEvent(read.hEvent);
                pending = ReadFile(port, buffer, sizeof buffer, nullptr, &read) || GetLastError() == ERROR_IO_PENDING;
            }
            std::vector<HANDLE> handles = {m_stop, m_switch};
            if (pending)
                handles.push_back(read.hEvent);
            if (last) {
                silence.Arm(*last + std::chrono::milliseconds(40));
                handles.push_back(silence.Handle());
            }
            const DWORD woke = WaitForMultipleObjects(DWORD(handles.size()), handles.data(), FALSE, INFINITE) - WAIT_OBJECT_0;
            if (woke == 0) {
                giveUp();
                break;
            }
            if (woke == 1) {
                giveUp();
                last.reset();
                port = m_next;
                SetEvent(m_switched);
                continue;
            }
            DWORD n = 0;
            if (handles[woke] == read.hEvent) {
                pending = false;
                if (GetOverlappedResult(port, &read, &n, FALSE) && n > 0)
                    last = Clock::now();
                continue;
            }
            // Silent for 40 ms: what the read holds is given up first.
            if (giveUp() > 0) {
                last = Clock::now();
                continue;
            }
            last.reset();
            SetEvent(m_ended);
        }
        CloseHandle(read.hEvent);
    }

    std::wstring m_path;
    HANDLE m_port = INVALID_HANDLE_VALUE;
    HANDLE m_next = INVALID_HANDLE_VALUE; // the port the reader is given
    HANDLE m_stop = nullptr;
    HANDLE m_switch = nullptr;
    HANDLE m_switched = nullptr;
    HANDLE m_ended = nullptr; // a reply ended; reset before each command
    std::thread m_reader;
    WindowsTimer m_timer;
};

// The simulator holds 9600,none on every channel, 1000 and 500.
const ConfigRecord OtherThanTheDevices{{2, 2, 2, 2, 2, 2, 2, 2}, "2000", "600"};

// Start to a visible window, in turns with the two floors' windows.
void MeasureStart(int runs, const wchar_t *toolPath)
{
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
                t = StartToVisible(L"\"" + std::wstring(toolPath) + L"\"", L"TQ5520MainWindow");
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

}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc == 2 && std::wstring(argv[1]) == L"--bare-window")
        return BareWindow(false);
    if (argc == 2 && std::wstring(argv[1]) == L"--controls-window")
        return BareWindow(true);
    const bool exchangesOnly = argc == 4 && std::wstring(argv[3]) == L"--exchanges";
    if (argc != 3 && !exchangesOnly)
        Fail("usage: win_bench RUNS TQ5520.EXE [--exchanges]");
    const int runs = std::max(1, _wtoi(argv[1]));
    const char *device = std::getenv("TQ5520_DEVICE_COM");
    if (device == nullptr)
        Fail("no TQ5520_DEVICE_COM: run through scripts/wine-with-sim");
    const int com = std::atoi(device);

    // Start to a visible window, in turns with the two floors' windows.
    if (!exchangesOnly)
        MeasureStart(runs, argv[2]);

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
    const auto bareClick = [&](const std::vector<Text> &commands, bool connecting) {
        const double ms = client.Click(commands, connecting);
        if (ms < 0)
            Fail("the bare client got no reply");
        return ms;
    };

    // The tool's click, then the bare client's same click, in turns: as many
    // READs as on Linux, each after a connection, the first ones timed too.
    const int reads = runs * 5 / 2;
    std::vector<double> connect, bareConnect, read, bareRead;
    for (int run = 0; run <= reads; ++run) { // run 0 warms up
        const double c = click("ConnButton");
        if (!link.LinkOpen || !messages.empty())
            Fail("the window did not connect");
        // Another configuration on the window, so that READ changes every
        // box, as on Linux.
        ShowConfiguration(face.View, OtherThanTheDevices);
        const double r = click("ReadButton");
        if (!link.LinkOpen || !messages.empty() || ShownConfiguration(face.View) == OtherThanTheDevices)
            Fail("READ failed");
        click("ConnButton"); // disconnects
        const double bc = bareClick({EnterSettingCommand, VersionCommand, ReadConfigCommand}, true);
        const double br = bareClick({ReadConfigCommand}, false);
        bareClick({LeaveSettingCommand}, false);
        client.Release();
        if (run == 0)
            continue;
        read.push_back(r);
        bareRead.push_back(br);
        if (run <= runs) {
            connect.push_back(c);
            bareConnect.push_back(bc);
        }
    }
    const double readMs = Median(read);
    const double bareReadMs = Median(bareRead);
    PrintRow("Windows, under Wine: READ, click to configuration shown (median of " + std::to_string(reads) + ")",
             Fixed(readMs) + " ms, worst " + Fixed(*std::max_element(read.begin(), read.end())) + " ms",
             Fixed(bareReadMs) + " ms: a bare Win32 client's same click (its 8 timed waits on the same timer, a "
                                 "bare reader), after each",
             Fixed(readMs - bareReadMs) + " ms", "median within 5 ms of the bare client's", readMs - bareReadMs < 5);
    const double connectMs = Median(connect);
    const double bareConnectMs = Median(bareConnect);
    const double perExchange = (connectMs - bareConnectMs) / 3;
    PrintRow("Windows, under Wine: full connection, click to connected (median of " + std::to_string(runs) + ")",
             Fixed(connectMs) + " ms",
             Fixed(bareConnectMs) + " ms: a bare Win32 client's same click (the pause before opening, three "
                                    "exchanges), after each",
             Fixed(connectMs - bareConnectMs) + " ms; " + Fixed(perExchange) + " ms per exchange",
             "< 5 ms per exchange beyond the bare client's (median)", perExchange < 5);
    return 0;
}
