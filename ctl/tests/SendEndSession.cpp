// Does to tq5520ctl.exe what Windows does to a program when the user logs
// off: asks its windows whether the session may end (WM_QUERYENDSESSION),
// then tells them that it ends (WM_ENDSESSION), and waits for each answer.
// Exits with 0 once both were answered (or the program ended meanwhile), 1
// when there was no window to ask.

#include <cstdio>

#include <windows.h>

int main()
{
    HWND window = nullptr;
    for (int i = 0; i < 100 && window == nullptr; ++i) {
        window = FindWindowW(L"TQ5520ctlSessionEnd", nullptr);
        if (window == nullptr)
            Sleep(100);
    }
    if (window == nullptr) {
        std::fprintf(stderr, "send_end_session: tq5520ctl has no window to ask\n");
        return 1;
    }
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK, 60000, &answer) ||
        answer == FALSE) {
        std::fprintf(stderr, "send_end_session: the log-off was refused\n");
        return 1;
    }
    // The program may end before its answer has come back, as Windows would
    // end it after the answer.
    if (!SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 60000, &answer) &&
        IsWindow(window)) {
        std::fprintf(stderr, "send_end_session: no answer to the end of the session\n");
        return 1;
    }
    return 0;
}
