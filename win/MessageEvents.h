#pragma once

#include "host/Events.h"

#include <map>
#include <memory>

#include <windows.h>

// The thread's Win32 message loop as the way it waits, installed while it
// lives: Delay on this thread dispatches window messages, and a watched
// handle comes to the thread as a message posted to a window of its own. So
// every loop that dispatches messages handles it, also one that Windows runs
// (an information box, a title-bar drag, the system menu), and received bytes
// show while a box is up.
class MessageEvents : public EventSource
{
public:
    MessageEvents();
    ~MessageEvents() override;
    MessageEvents(const MessageEvents &) = delete;
    MessageEvents &operator=(const MessageEvents &) = delete;

    void Watch(WaitHandle handle, std::function<void()> onReady) override;
    void Unwatch(WaitHandle handle) override;
    // Dispatches what is pending; only when there was nothing, waits for a
    // message or the time.
    void HandleEventsUntil(Clock::time_point until) override;

private:
    struct Watched;

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    static void CALLBACK Signalled(PTP_CALLBACK_INSTANCE, void *context, PTP_WAIT, TP_WAIT_RESULT);
    void Run(unsigned id);

    HWND m_window = nullptr;
    unsigned m_lastId = 0;
    std::map<unsigned, std::shared_ptr<Watched>> m_watched; // by id
};
