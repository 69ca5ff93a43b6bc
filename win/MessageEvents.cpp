#include "win/MessageEvents.h"

#include "host/HandleWait.h"

#include <vector>

namespace {

const wchar_t WindowClass[] = L"TQ5520Events";
// A watched handle is signalled: WPARAM is the watch's id.
constexpr UINT WM_HANDLE_SIGNALLED = WM_APP + 1;

} // namespace

struct MessageEvents::Watched
{
    WaitHandle handle;
    std::function<void()> onReady;
    HWND window;
    unsigned id;
    PTP_WAIT wait = nullptr;
    bool running = false;
};

MessageEvents::MessageEvents()
{
    static const bool registered = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = WindowClass;
        return RegisterClassW(&windowClass) != 0;
    }();
    (void)registered;
    // A message-only window: never shown, never disabled by a modal box.
    m_window = CreateWindowExW(0, WindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                               nullptr);
    SetWindowLongPtrW(m_window, GWLP_USERDATA, LONG_PTR(this));
    InstallEvents(this);
}

MessageEvents::~MessageEvents()
{
    InstallEvents(nullptr);
    while (!m_watched.empty())
        Unwatch(m_watched.begin()->second->handle);
    DestroyWindow(m_window);
}

// The pool's thread only posts: the handler runs on the window's thread, in
// whatever loop dispatches the message.
void CALLBACK MessageEvents::Signalled(PTP_CALLBACK_INSTANCE, void *context, PTP_WAIT, TP_WAIT_RESULT)
{
    const auto *watched = static_cast<const Watched *>(context);
    PostMessageW(watched->window, WM_HANDLE_SIGNALLED, watched->id, 0);
}

void MessageEvents::Watch(WaitHandle handle, std::function<void()> onReady)
{
    Unwatch(handle);
    auto watched = std::make_shared<Watched>(Watched{handle, std::move(onReady), m_window, ++m_lastId});
    watched->wait = CreateThreadpoolWait(Signalled, watched.get(), nullptr);
    if (watched->wait == nullptr)
        return;
    SetThreadpoolWait(watched->wait, HANDLE(handle), nullptr);
    m_watched[watched->id] = std::move(watched);
}

void MessageEvents::Unwatch(WaitHandle handle)
{
    for (auto it = m_watched.begin(); it != m_watched.end(); ++it) {
        Watched &watched = *it->second;
        if (watched.handle != handle)
            continue;
        // No post comes after this; one already posted finds no watch.
        SetThreadpoolWait(watched.wait, nullptr, nullptr);
        WaitForThreadpoolWaitCallbacks(watched.wait, TRUE);
        CloseThreadpoolWait(watched.wait);
        m_watched.erase(it);
        return;
    }
}

// Armed for one signal at a time, and again once its handler has returned:
// a handle that stays signalled until its handler clears it is met once,
// and a handler that waits does not meet its own handle again.
void MessageEvents::Run(unsigned id)
{
    const auto found = m_watched.find(id);
    if (found == m_watched.end() || found->second->running)
        return;
    const std::shared_ptr<Watched> watched = found->second;
    watched->running = true;
    watched->onReady();
    watched->running = false;
    if (m_watched.count(id) != 0)
        SetThreadpoolWait(watched->wait, HANDLE(watched->handle), nullptr);
}

LRESULT CALLBACK MessageEvents::Procedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_HANDLE_SIGNALLED) {
        if (auto *self = reinterpret_cast<MessageEvents *>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            self->Run(unsigned(w));
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

void MessageEvents::HandleEventsUntil(Clock::time_point until)
{
    WaitForHandlesPumpingMessages({}, until);
}
