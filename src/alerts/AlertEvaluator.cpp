/*
 * Turns readings and clock times into fired and cleared events, with one State per rule at the
 * same index in m_rules and m_states. take() records the reading in m_latest, from which the
 * totals are summed, and then passes it to each rule it concerns. tick() handles what happens
 * because no reading came or midnight passed, and nextDeadline() tells the caller when to call it.
 * Every change goes through fire() or clear(), which keep the active flag in step with the events
 * returned.
 */
#include "alerts/AlertEvaluator.h"

#include "alerts/AlertText.h"

#include <algorithm>

namespace corvane {

namespace {

QDateTime timeAt(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

// Asks the calendar for the next day's start instead of adding 24 hours, since a day with a clock
// change lasts 23 or 25.
qint64 midnightAfter(const QDate& day) { return day.addDays(1).startOfDay().toMSecsSinceEpoch(); }

QString limitText(const AlertRule& rule)
{
    if (rule.kind == AlertKind::TodayAbove)
        return rule.measure == AlertMeasure::Cost ? costText(rule.limit) : QString::number(rule.limit) + QStringLiteral(" kWh");
    return QString::number(rule.limit) + QStringLiteral(" W");
}

// A figure of cost to a tenth of a penny: one just past a limit of 3.50 must not read 3.50.
QString measureText(AlertMeasure measure, double value)
{
    return measure == AlertMeasure::Cost ? QString::number(value, 'f', 3) : energyText(value);
}

QString noReadingText(const AlertRule& rule)
{
    return rule.circuit == kWholeLine ? QStringLiteral("no reading") : QStringLiteral("no reading of %1").arg(rule.circuitLabel);
}

} // namespace

// The states are sized from m_rules, declared before them, because the parameter has been moved
// from by then. Each lastArrivalMs begins at start; left at 0 it would mean 1970, and the first
// tick() would fire the no data rules at once.
AlertEvaluator::AlertEvaluator(AlertRules rules, const QDateTime& start)
    : m_rules(std::move(rules)), m_states(m_rules.size())
{
    for (State& state : m_states)
        state.lastArrivalMs = start.toMSecsSinceEpoch();
}

// Besides the event, the details of the firing are kept in the state, where active() reads them
// for as long as the alert is on.
void AlertEvaluator::fire(const AlertRule& rule, State& state, const QDateTime& time, double figure, const QString& unit,
                          const QString& what, const QString& figureText, std::vector<AlertEvent>& events)
{
    state.active = true;
    state.since = time;
    state.figure = figure;
    state.figureUnit = unit;
    state.what = what;
    state.figureText = figureText;
    events.push_back({AlertChange::Fired, rule, time, figure, unit, what, figureText});
}

void AlertEvaluator::clear(const AlertRule& rule, State& state, const QDateTime& time, double figure, const QString& unit,
                           const QString& what, const QString& figureText, std::vector<AlertEvent>& events)
{
    state.active = false;
    events.push_back({AlertChange::Cleared, rule, time, figure, unit, what, figureText});
}

// With readings of 600 W at 12:00 and 900 W at 12:10 the total at 12:10 is 1500 W; a second later
// the first is too old and the total is 900 W.
double AlertEvaluator::totalPower(qint64 atMs) const
{
    double watts = 0;
    for (const auto& latest : m_latest)
        if (latest && atMs - latest->ms <= kAlertRunGapMs)
            watts += latest->powerW;
    return watts;
}

// After midnight a circuit is left out of the new day's sum until its own first reading of that
// day, so the day before is not carried over.
double AlertEvaluator::totalToday(const QDate& day, AlertMeasure measure) const
{
    double sum = 0;
    for (const auto& latest : m_latest)
        if (latest && latest->day == day)
            sum += measure == AlertMeasure::Cost ? latest->todayCost : latest->todayKwh;
    return sum;
}

// First settles the time since the last sample (an overdue clear, a broken run), then tests an
// active alert for its way back; only an inactive one can build a run. runStartMs therefore stays
// unset while the alert is active, and the next alert needs a full run again.
void AlertEvaluator::judgeLevel(const AlertRule& rule, State& state, qint64 ms, double watts, std::vector<AlertEvent>& events)
{
    const bool above = rule.kind == AlertKind::Above;
    if (state.lastSampleMs) {
        ms = std::max(ms, *state.lastSampleMs); // a clock set back holds a run where it was
        const qint64 gap = ms - *state.lastSampleMs;
        // No tick() need have come between two samples, so the overdue clear is made here and
        // dated to when it was due, not to this sample. The sample is then judged as for an
        // inactive alert.
        if (state.active && gap >= rule.durationMs)
            clear(rule, state, timeAt(*state.lastSampleMs + rule.durationMs), state.lastValue, QStringLiteral("W"),
                  QStringLiteral("%1 for %2").arg(noReadingText(rule), durationText(rule.durationMs)),
                  QStringLiteral("last ") + powerText(state.lastValue), events);
        // With a duration of 5 min a gap of 6 min breaks the run; with 30 min a gap of 11 min
        // does, as the ten minutes are then the smaller bound.
        if (gap > std::min(kAlertRunGapMs, rule.durationMs))
            state.runStartMs.reset();
    }
    state.lastSampleMs = ms;
    state.lastValue = watts;

    // The band between the limit and the way back keeps a load hovering at the limit from firing
    // and clearing in turn: above 1500 W clears at 1425 W or less, below 100 W at 105 W or more.
    if (state.active) {
        // Back by 5 %: 19/20 and 21/20 of the limit are exact for whole watts.
        const double back = above ? rule.limit * 19 / 20 : rule.limit * 21 / 20;
        if (above ? watts <= back : watts >= back)
            clear(rule, state, timeAt(ms), watts, QStringLiteral("W"),
                  QStringLiteral("%1 back %2 %3").arg(rule.circuitLabel, above ? QStringLiteral("below") : QStringLiteral("above"),
                                                      powerText(back)),
                  powerText(watts), events);
        return;
    }
    // A sample exactly at the limit is not beyond it and breaks the run too.
    if (!(above ? watts > rule.limit : watts < rule.limit)) {
        state.runStartMs.reset();
        return;
    }
    if (!state.runStartMs)
        state.runStartMs = ms;
    // For 10 min and samples beyond the limit at 12:00, 12:04, 12:08 and 12:11, the run starts at
    // 12:00, has lasted 8 min at the third and fires at the fourth with 11 min.
    if (ms - *state.runStartMs >= rule.durationMs) {
        state.runStartMs.reset();
        fire(rule, state, timeAt(ms), watts, QStringLiteral("W"),
             QStringLiteral("%1 %2 %3 for %4")
                 .arg(rule.circuitLabel, above ? QStringLiteral("above") : QStringLiteral("below"), limitText(rule),
                      durationText(rule.durationMs)),
             powerText(watts), events);
    }
}

void AlertEvaluator::judgeToday(const AlertRule& rule, State& state, const QDateTime& time, double value,
                                std::vector<AlertEvent>& events)
{
    const QDate day = time.date();
    const QString unit = rule.measure == AlertMeasure::Cost ? QString() : QStringLiteral("kWh");
    // Comes before lastValue is overwritten, so the clear carries the last figure of the old day.
    // It is dated to the midnight after the firing, even when this record is from days later.
    if (state.active && day > state.firedOn)
        clear(rule, state, timeAt(midnightAfter(state.firedOn)), state.lastValue, unit, QStringLiteral("a new day began"),
              measureText(rule.measure, state.lastValue) + QStringLiteral(" the day before"), events);
    if (state.lastDay.isValid() && day < state.lastDay)
        return; // a record of a day already past
    state.lastDay = day;
    state.lastValue = value;
    // firedOn outlives the clear and so holds the alert to once a day: a record of 23:59 that
    // arrives after tick() has cleared at midnight still passes the day test above, but does not
    // fire again.
    if (!state.active && state.firedOn != day && value > rule.limit) {
        state.firedOn = day;
        fire(rule, state, time, value, unit, QStringLiteral("%1 today above %2").arg(rule.circuitLabel, limitText(rule)),
             measureText(rule.measure, value), events);
    }
}

std::vector<AlertEvent> AlertEvaluator::take(const AlertReading& reading, const QDateTime& arrived)
{
    std::vector<AlertEvent> events;
    // The unit indexes m_latest below, so one out of range must be turned away first.
    if (reading.unit < 1 || reading.unit > 15 || !reading.time.isValid())
        return events;
    const qint64 ms = reading.time.toMSecsSinceEpoch();
    // Stored before the rules are judged, so that the totals include this reading.
    m_latest[std::size_t(reading.unit)] = Latest{ms, reading.time.date(), reading.powerW, reading.todayKwh, reading.todayCost};
    const qint64 arrivedMs = arrived.toMSecsSinceEpoch();

    for (std::size_t i = 0; i < m_rules.size(); ++i) {
        const AlertRule& rule = m_rules[i];
        State& state = m_states[i];
        const bool mine = rule.circuit == reading.unit || rule.circuit == kTotalCircuit || rule.circuit == kWholeLine;
        if (!mine)
            continue;
        switch (rule.kind) {
        case AlertKind::Above:
        case AlertKind::Below:
            judgeLevel(rule, state, ms, rule.circuit == kTotalCircuit ? totalPower(ms) : reading.powerW, events);
            break;
        case AlertKind::TodayAbove: {
            const double value = rule.circuit == kTotalCircuit ? totalToday(reading.time.date(), rule.measure)
                : rule.measure == AlertMeasure::Cost           ? reading.todayCost
                                                               : reading.todayKwh;
            judgeToday(rule, state, reading.time, value, events);
            break;
        }
        case AlertKind::NoData: {
            // An arrival earlier than the last one counts as 0 s of quiet and does not move
            // lastArrivalMs back. The quiet time must be taken before lastArrivalMs is updated.
            const qint64 quiet = std::max<qint64>(0, arrivedMs - state.lastArrivalMs);
            state.lastArrivalMs = std::max(state.lastArrivalMs, arrivedMs);
            if (state.active)
                clear(rule, state, arrived, double(quiet) / 1000, QStringLiteral("s"), QStringLiteral("a reading came"),
                      QStringLiteral("after ") + durationText(quiet), events);
            break;
        }
        }
    }
    return events;
}

std::vector<AlertEvent> AlertEvaluator::tick(const QDateTime& now)
{
    std::vector<AlertEvent> events;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    for (std::size_t i = 0; i < m_rules.size(); ++i) {
        const AlertRule& rule = m_rules[i];
        State& state = m_states[i];
        switch (rule.kind) {
        case AlertKind::Above:
        case AlertKind::Below:
            // Only the clear is handled here: a level alert needs a reading to fire. Clearing
            // drops the active flag, so judgeLevel() does not tell the same end again at the next
            // sample.
            if (state.active && state.lastSampleMs && nowMs - *state.lastSampleMs >= rule.durationMs) {
                clear(rule, state, timeAt(*state.lastSampleMs + rule.durationMs), state.lastValue, QStringLiteral("W"),
                      QStringLiteral("%1 for %2").arg(noReadingText(rule), durationText(rule.durationMs)),
                      QStringLiteral("last ") + powerText(state.lastValue), events);
                state.runStartMs.reset();
            }
            break;
        case AlertKind::TodayAbove:
            if (state.active && nowMs >= midnightAfter(state.firedOn))
                clear(rule, state, timeAt(midnightAfter(state.firedOn)), state.lastValue,
                      rule.measure == AlertMeasure::Cost ? QString() : QStringLiteral("kWh"), QStringLiteral("a new day began"),
                      measureText(rule.measure, state.lastValue) + QStringLiteral(" the day before"), events);
            break;
        case AlertKind::NoData:
            if (!state.active && nowMs - state.lastArrivalMs >= rule.durationMs) {
                const qint64 quiet = nowMs - state.lastArrivalMs;
                fire(rule, state, now, double(quiet) / 1000, QStringLiteral("s"),
                     QStringLiteral("%1 for %2").arg(noReadingText(rule), durationText(rule.durationMs)),
                     QStringLiteral("last at ") + timeAt(state.lastArrivalMs).toString(QStringLiteral("MM-dd-yyyy HH:mm:ss")),
                     events);
            }
            break;
        }
    }
    return events;
}

// Each case mirrors the condition in tick(), whose comparisons include the exact instant, so a
// tick at the returned time changes that rule's state and its deadline goes away. Level alerts
// that are off and no data alerts that are on wait for a reading and give none. The result may
// already lie in the past.
std::optional<QDateTime> AlertEvaluator::nextDeadline() const
{
    std::optional<qint64> earliest;
    auto consider = [&](qint64 ms) { earliest = earliest ? std::min(*earliest, ms) : ms; };
    for (std::size_t i = 0; i < m_rules.size(); ++i) {
        const AlertRule& rule = m_rules[i];
        const State& state = m_states[i];
        switch (rule.kind) {
        case AlertKind::Above:
        case AlertKind::Below:
            if (state.active && state.lastSampleMs)
                consider(*state.lastSampleMs + rule.durationMs);
            break;
        case AlertKind::TodayAbove:
            if (state.active)
                consider(midnightAfter(state.firedOn));
            break;
        case AlertKind::NoData:
            if (!state.active)
                consider(state.lastArrivalMs + rule.durationMs);
            break;
        }
    }
    if (!earliest)
        return std::nullopt;
    return timeAt(*earliest);
}

std::vector<AlertEvent> AlertEvaluator::replaceRules(AlertRules rules, const QDateTime& now)
{
    std::vector<AlertEvent> events;
    std::vector<State> states(rules.size());
    std::vector<bool> kept(m_rules.size(), false);
    for (std::size_t i = 0; i < rules.size(); ++i) {
        // A rule without a match counts its quiet time from now.
        states[i].lastArrivalMs = now.toMSecsSinceEpoch();
        for (std::size_t j = 0; j < m_rules.size(); ++j) {
            // Each old state is handed on once: of two equal new rules with one old match, the
            // first takes its state and the second starts afresh.
            if (!kept[j] && rules[i].sameWatch(m_rules[j])) {
                states[i] = m_states[j];
                kept[j] = true;
                break;
            }
        }
    }
    // Must run before the old rules and states are replaced below, since the events are built from
    // them.
    for (std::size_t j = 0; j < m_rules.size(); ++j)
        if (!kept[j] && m_states[j].active)
            clear(m_rules[j], m_states[j], now, m_states[j].lastValue, m_states[j].figureUnit,
                  QStringLiteral("the rule was changed or taken out"), m_states[j].figureText, events);
    m_rules = std::move(rules);
    m_states = std::move(states);
    return events;
}

std::vector<ActiveAlert> AlertEvaluator::active() const
{
    std::vector<ActiveAlert> alerts;
    for (std::size_t i = 0; i < m_rules.size(); ++i) {
        const State& state = m_states[i];
        if (state.active)
            alerts.push_back({m_rules[i], state.since, state.figure, state.figureUnit, state.what, state.figureText});
    }
    return alerts;
}

} // namespace corvane
