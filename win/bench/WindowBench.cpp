// The Windows window under Wine, beside floors measured in the same run:
// start to a visible window beside a bare Win32 window's; READ and a full
// connection, click to result, beside a bare client that makes the same
// exchanges with the serial calls alone. Prints rows of scripts/bench's
// table. Run through scripts/wine-with-sim (the device's COM number in
// TQ5520_DEVICE_COM).
//
// Usage: win_bench RUNS TQ5520.EXE
//        win_bench --bare-window   (the floor's window: shows itself, ends on close)

#include "host/Events.h"
#include "host/HandleWait.h"
#include "host/PortDirectory.h"
#include "host/WatchedEvents.h"
#include "protocol/Commands.h"
#include "protocol/Link.h"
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

int BareWindow()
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
        return BareWindow();
    if (argc != 3)
        Fail("usage: win_bench RUNS TQ5520.EXE");
    const int runs = std::max(1, _wtoi(argv[1]));
    const char *device = std::getenv("TQ5520_DEVICE_COM");
    if (device == nullptr)
        Fail("no TQ5520_DEVICE_COM: run through scripts/wine-with-sim");
    const int com = std::atoi(device);

    // Start to a visible window, in turns with the bare window.
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::vector<double> tool, bare;
    for (int run = 0; run <= runs; ++run) { // run 0 warms up
        const double t = StartToVisible(L"\"" + std::wstring(argv[2]) + L"\"", L"TQ5520MainWindow");
        const double b = StartToVisible(L"\"" + std::wstring(self) + L"\" --bare-window", BareClass);
        if (run > 0) {
            tool.push_back(t);
            bare.push_back(b);
        }
    }
    const double startMs = Median(tool);
    const double bareMs = Median(bare);
    PrintRow("Windows, under Wine: start to a visible window (median of " + std::to_string(runs) + ")",
             Fixed(startMs) + " ms", Fixed(bareMs) + " ms: a bare Win32 window", Fixed(startMs - bareMs) + " ms",
             "≤ 1.3 × the floor + 100 ms", startMs <= 1.3 * bareMs + 100);

    // READ and connection, in the window in this process.
    WatchedEvents events(WaitForHandlesPumpingMessages);
    InstallEvents(&events);
    std::vector<Text> messages;
    PortDirectory ports;
    Win32Window window([&messages](const Text &text) { messages.push_back(text); });
    Link link(window.View(), ports);
    window.WireTo(link, ports);
    OnMainWindowCreated(window, link, ports);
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
    InstallEvents(nullptr);
    return 0;
}
