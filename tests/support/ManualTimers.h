#pragma once
// Timers that fire only when a test moves time on, in the order they fall due, with a
// ManualClock moved along with them: a test of a two-minute silence takes no two minutes.
#include "core/Clock.h"
#include "core/Timers.h"

#include <QtGlobal>
#include <memory>
#include <vector>

namespace corvane::test {

class ManualTimers final : public TimerSource {
public:
    // clock, when given, is moved on with every step of time.
    explicit ManualTimers(ManualClock* clock = nullptr);
    ~ManualTimers() override;

    std::unique_ptr<Timer> makeTimer(bool repeating, std::function<void()> action) override;

    // Moves time on by ms: every timer that falls due meanwhile fires at its own time, in
    // order of its time (and of its start, for the same time); one an action starts fires too
    // if it falls due within ms. advanceMs(0) fires the timers due now.
    void advanceMs(qint64 ms);
    qint64 elapsedMs() const;
    int activeTimers() const;

    struct Entry;
    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace corvane::test
