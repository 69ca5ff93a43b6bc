#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPoint>

#include <chrono>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

// The user's keyboard and mouse as the X server gets them from a person
// (xdotool through XTEST): keys go to the window with the input focus, a
// click to what is under the pointer. Called from a thread of the test's own
// while the GUI thread handles its events, as a person acts while the window
// works.

// A key by its X name ("space", "Return", "Escape", "Tab").
void PressKey(const std::string &key);
// A left click at a place on the screen.
void ClickAt(QPoint place);

// Runs f on the GUI thread and returns what it returns: the user's thread
// looks at the window through it.
template <typename F>
auto OnGui(F f)
{
    using Result = std::invoke_result_t<F>;
    Result result{};
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

// On the user's thread: asks until the condition holds or the time
// (generous) has passed; true when it holds.
template <typename Condition>
bool SeeWithin(Condition condition, std::chrono::milliseconds time = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
