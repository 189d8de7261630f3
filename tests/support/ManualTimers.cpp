/*
 * Runs timers on a count of milliseconds that jumps from one due time to the next inside
 * advanceMs, calling each action there. Every timer registers its Entry in a State it shares with
 * the source, so a timer may outlive the source, and actions may create, start, stop or destroy
 * timers.
 */
#include "support/ManualTimers.h"

#include <algorithm>

namespace corvane::test {

struct ManualTimers::Entry {
    bool repeating = false;
    std::function<void()> action;
    bool active = false;
    qint64 interval = 0;
    qint64 due = 0;
    quint64 order = 0; // when it was started, to keep timers of the same time in order
};

struct ManualTimers::State {
    ManualClock* clock = nullptr;
    qint64 now = 0;
    quint64 starts = 0;
    std::vector<Entry*> entries;

    // Time never goes back: if an action itself calls advanceMs and passes the outer call's goal,
    // the outer moves change nothing.
    void moveTo(qint64 when)
    {
        if (clock && when > now)
            clock->advanceMs(when - now);
        now = std::max(now, when);
    }
};

namespace {

class ManualTimer final : public Timer {
public:
    ManualTimer(std::shared_ptr<ManualTimers::State> state, bool repeating, std::function<void()> action)
        : m_state(std::move(state))
    {
        m_entry.repeating = repeating;
        m_entry.action = std::move(action);
        m_state->entries.push_back(&m_entry);
    }
    ~ManualTimer() override
    {
        auto& entries = m_state->entries;
        // The list holds bare pointers to entries inside the timers, so one left behind would
        // dangle.
        entries.erase(std::remove(entries.begin(), entries.end(), &m_entry), entries.end());
    }
    void start(int ms) override
    {
        m_entry.active = true;
        m_entry.interval = std::max(0, ms);
        // Counted from the present time, so starting an active timer again pushes it back.
        m_entry.due = m_state->now + m_entry.interval;
        m_entry.order = ++m_state->starts;
    }
    void stop() override { m_entry.active = false; }
    bool isActive() const override { return m_entry.active; }

private:
    std::shared_ptr<ManualTimers::State> m_state;
    ManualTimers::Entry m_entry;
};

} // namespace

ManualTimers::ManualTimers(ManualClock* clock) : m_state(std::make_shared<State>())
{
    m_state->clock = clock;
}

ManualTimers::~ManualTimers() = default;

std::unique_ptr<Timer> ManualTimers::makeTimer(bool repeating, std::function<void()> action)
{
    return std::make_unique<ManualTimer>(m_state, repeating, std::move(action));
}

void ManualTimers::advanceMs(qint64 ms)
{
    const qint64 until = m_state->now + std::max<qint64>(0, ms);
    for (;;) {
        Entry* next = nullptr;
        // Searched afresh after every action, because the action may have changed the list or any
        // due time.
        for (Entry* entry : m_state->entries)
            if (entry->active && entry->due <= until
                && (!next || entry->due < next->due || (entry->due == next->due && entry->order < next->order)))
                next = entry;
        if (!next)
            break;
        m_state->moveTo(next->due);
        // The next state is set before the action runs, so a stop() or start() inside it has the
        // last word. With an interval of 100, advancing 250 from 0 fires at 100 and 200 and leaves
        // 300 due.
        if (next->repeating) {
            // A repeating timer of no interval would fire for ever at one instant.
            next->due += std::max<qint64>(1, next->interval);
            next->order = ++m_state->starts;
        } else {
            next->active = false;
        }
        const std::function<void()> action = next->action; // the action may destroy its timer
        action();
    }
    m_state->moveTo(until);
}

qint64 ManualTimers::elapsedMs() const { return m_state->now; }

int ManualTimers::activeTimers() const
{
    return int(std::count_if(m_state->entries.begin(), m_state->entries.end(), [](const Entry* e) { return e->active; }));
}

} // namespace corvane::test
