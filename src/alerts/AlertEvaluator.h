#pragma once
// Judges the rules of CorvaneAlerts.txt against the readings of a folder and the clock, and
// tells when each alert fires and clears. Pure: it keeps no timer and reads no clock; it is
// given the readings and the time.
//
// Above/below P W for D is judged on the records' own times, so a replayed day gives the
// alerts it gave live. It fires at the reading that makes the run of readings beyond the
// limit last D, counted from the run's first reading. A reading on the other side of the
// limit breaks a run, as does a gap between readings longer than ten minutes (the gap the
// logged energy counts nothing across) or than D when D is shorter. A fired alert clears at
// the first reading 5 % back on the other side (at most 95 % of the limit for above, at
// least 105 % for below), or D after its last reading when none follows within D.
//
// The total power at a reading is the sum, over every circuit, of its latest reading when
// that lies at most ten minutes before (circuits report in turn; one that stopped reporting
// counts nothing). A total today is the sum of the day's logged kWh or cost of the
// circuits whose latest reading is of that day.
//
// Today above fires at the first reading whose day's logged energy (or cost) passes the
// limit, once a day, and clears at the following midnight. No data for D fires when no
// reading (of the circuit, or of any for the whole line) has arrived for D by the program's
// clock, and clears when the next one arrives.
#include "alerts/AlertEvent.h"
#include "alerts/AlertRules.h"

#include <QDate>
#include <QDateTime>

#include <array>
#include <optional>
#include <vector>

namespace corvane {

// One record of a circuit, as the folder's state gives it once the record is taken.
struct AlertReading {
    int unit = 0;         // 1..15
    QDateTime time;       // the record's own time
    double powerW = 0;
    double todayKwh = 0;  // the day's logged energy of the circuit up to this record
    double todayCost = 0; // and its cost, in currency units
};

// Longest gap between two readings of a circuit that a run above or below a limit holds across.
constexpr qint64 kAlertRunGapMs = 10 * 60 * 1000;

class AlertEvaluator {
public:
    // start: the program's clock when watching begins, from which no data is counted until
    // a reading arrives.
    AlertEvaluator(AlertRules rules, const QDateTime& start);

    // A reading taken; arrived is the program's clock when it came (for no data), which for a
    // reading of the past (a replay, the state found at start) is its own time.
    std::vector<AlertEvent> take(const AlertReading& reading, const QDateTime& arrived);

    // The clock moved on: no data, the end of a run without readings, midnight.
    std::vector<AlertEvent> tick(const QDateTime& now);

    // The earliest time at which tick() may have something to tell; none while nothing waits.
    std::optional<QDateTime> nextDeadline() const;

    // New rules: a rule read again unchanged keeps its state; alerts of the rules changed or
    // gone clear at now.
    std::vector<AlertEvent> replaceRules(AlertRules rules, const QDateTime& now);

    const AlertRules& rules() const { return m_rules; }
    std::vector<ActiveAlert> active() const;

private:
    struct Latest {
        qint64 ms = 0;
        QDate day;
        double powerW = 0, todayKwh = 0, todayCost = 0;
    };
    struct State {
        bool active = false;
        QDateTime since;
        double figure = 0;       // the figure it fired with
        double lastValue = 0;    // the latest value watched
        QString what, figureText, figureUnit;
        // above / below
        std::optional<qint64> runStartMs, lastSampleMs;
        // today above
        QDate firedOn, lastDay;
        // no data
        qint64 lastArrivalMs = 0;
    };

    void judgeLevel(const AlertRule& rule, State& state, qint64 ms, double watts, std::vector<AlertEvent>& events);
    void judgeToday(const AlertRule& rule, State& state, const QDateTime& time, double value, std::vector<AlertEvent>& events);
    double totalPower(qint64 atMs) const;
    double totalToday(const QDate& day, AlertMeasure measure) const;
    void fire(const AlertRule& rule, State& state, const QDateTime& time, double figure, const QString& unit,
              const QString& what, const QString& figureText, std::vector<AlertEvent>& events);
    void clear(const AlertRule& rule, State& state, const QDateTime& time, double figure, const QString& unit,
               const QString& what, const QString& figureText, std::vector<AlertEvent>& events);

    AlertRules m_rules;
    std::vector<State> m_states; // by rule
    std::array<std::optional<Latest>, 16> m_latest; // by unit
};

} // namespace corvane
