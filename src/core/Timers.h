#pragma once
// Timers, injected beside the clock so tests can move time on instead of waiting for it. The
// routine and the line keeper make theirs from a TimerSource; the program's is the event
// loop's (QTimer), a test's fires when the test says time has passed.
//
// A timer calls its action on the thread that made it, from that thread's event loop (or from
// the test's advance), never from inside start() or stop().
#include <functional>
#include <memory>

namespace corvane {

class Timer {
public:
    virtual ~Timer() = default;
    // (Re)starts: the action runs after ms, once, or every ms until stopped for a repeating one.
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class TimerSource {
public:
    virtual ~TimerSource() = default;
    virtual std::unique_ptr<Timer> makeTimer(bool repeating, std::function<void()> action) = 0;
};

// Timers of the event loop of the thread that makes them.
TimerSource& eventLoopTimers();

} // namespace corvane
