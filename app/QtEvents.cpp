#include "app/QtEvents.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <thread>

#include <sys/timerfd.h>
#include <unistd.h>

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
    m_timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_timer < 0)
        return;
    m_timerNotifier = std::make_unique<QSocketNotifier>(qintptr(m_timer), QSocketNotifier::Read);
    QObject::connect(m_timerNotifier.get(), &QSocketNotifier::activated, [this] {
        uint64_t expired = 0;
        [[maybe_unused]] const ssize_t n = read(m_timer, &expired, sizeof expired);
    });
}

QtEvents::~QtEvents()
{
    m_timerNotifier.reset();
    if (m_timer >= 0)
        close(m_timer);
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
    // The kernel's timer ends the blocked wait to the microsecond, in one
    // wake-up. (The event loop's own timers go in whole milliseconds and wake
    // up to one late; short sleeps to make up for that cost wake-ups that a
    // busy machine makes late, while the loop handles events in between:
    // that much processor time makes the scheduler let this thread wait for
    // the busy ones.) The steady clock is CLOCK_MONOTONIC.
    if (m_timer >= 0) {
        const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count();
        itimerspec at{};
        at.it_value.tv_sec = time_t(since / 1'000'000'000);
        at.it_value.tv_nsec = long(since % 1'000'000'000);
        if (at.it_value.tv_sec == 0 && at.it_value.tv_nsec == 0)
            at.it_value.tv_nsec = 1; // zero would disarm it
        if (timerfd_settime(m_timer, TFD_TIMER_ABSTIME, &at, nullptr) == 0) {
            dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            return;
        }
    }
    // Without it the loop's timer wakes the wait 2 ms early, and the rest is
    // waited out in short sleeps, still handling events.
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
