/*
 * Backs the Timer interfaces with QTimer: EventLoopTimers makes the timers, and each hands start,
 * stop and isActive on to the QTimer it owns.
 */
#include "core/Timers.h"

#include <QTimer>

namespace corvane {

namespace {

class EventLoopTimer final : public Timer {
public:
    EventLoopTimer(bool repeating, std::function<void()> action)
    {
        m_timer.setSingleShot(!repeating);
        // The connection holds the action and ends with m_timer, so destroying the timer drops
        // both.
        QObject::connect(&m_timer, &QTimer::timeout, [action = std::move(action)] { action(); });
    }
    void start(int ms) override { m_timer.start(ms); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class EventLoopTimers final : public TimerSource {
public:
    std::unique_ptr<Timer> makeTimer(bool repeating, std::function<void()> action) override
    {
        return std::make_unique<EventLoopTimer>(repeating, std::move(action));
    }
};

} // namespace

TimerSource& eventLoopTimers()
{
    // One shared source without state of its own; the reference stays valid until the program
    // exits.
    static EventLoopTimers timers;
    return timers;
}

} // namespace corvane
