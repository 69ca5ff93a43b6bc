#include "app/QtEvents.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <thread>

struct QtEvents::Watched
{
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void()> onReady;
};

namespace {

using Clock = EventSource::Clock;

int MillisecondsLeft(Clock::time_point due)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now());
    return left.count() < 1 ? 1 : int(left.count());
}

} // namespace

QtEvents::QtEvents()
{
    InstallEvents(this);
}

QtEvents::~QtEvents()
{
    InstallEvents(nullptr);
}

void QtEvents::Watch(WaitHandle handle, std::function<void()> onReady)
{
    Unwatch(handle);
    auto watched = std::make_shared<Watched>();
    watched->notifier = std::make_unique<QSocketNotifier>(qintptr(handle), QSocketNotifier::Read);
    watched->onReady = std::move(onReady);
    QSocketNotifier *notifier = watched->notifier.get();
    // Off while its handler runs: a handler that runs a loop of its own would
    // meet the handle still readable again and again.
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, weak = std::weak_ptr(watched)] {
        notifier->setEnabled(false);
        const std::shared_ptr<Watched> alive = weak.lock();
        if (alive)
            alive->onReady();
        if (!weak.expired())
            notifier->setEnabled(true);
    });
    m_watched[handle] = std::move(watched);
}

void QtEvents::Unwatch(WaitHandle handle)
{
    const auto found = m_watched.find(handle);
    if (found == m_watched.end())
        return;
    // Unwatched from inside its own handler, the notifier goes once the
    // handler has returned.
    QSocketNotifier *notifier = found->second->notifier.release();
    notifier->setEnabled(false);
    notifier->deleteLater();
    m_watched.erase(found);
}

// The dispatcher is driven directly instead of through a nested QEventLoop:
// QCoreApplication::exit() ends every running QEventLoop at once, and a wait
// must neither end early nor spin when the application is asked to quit. The
// quit itself stays in place for the main loop.
void QtEvents::HandleEventsUntil(Clock::time_point due)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr || QCoreApplication::instance() == nullptr) {
        // No events to handle on this thread.
        std::this_thread::sleep_until(due);
        return;
    }
    // The event loop sleeps in whole milliseconds and wakes up to one late;
    // the last two are waited out in short sleeps, still handling events.
    if (due - Clock::now() < std::chrono::milliseconds(2)) {
        dispatcher->processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::min<Clock::duration>(due - Clock::now(), std::chrono::microseconds(200)));
        return;
    }
    // The timer only wakes the blocked wait; the clock decides when it ends.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(MillisecondsLeft(due - std::chrono::milliseconds(2)));
    if (wake.timerId() > 0) {
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    } else {
        // No timer to wake us: handle what is pending and poll gently.
        dispatcher->processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::min<Clock::duration>(due - Clock::now(), std::chrono::milliseconds(1)));
    }
}
