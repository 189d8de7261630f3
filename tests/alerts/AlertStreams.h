#pragma once
// Record streams for the alert tests: a circuit at a steady power over a stretch of a day,
// with the day's logged energy and cost counted as the follower counts them.
#include "alerts/AlertEvaluator.h"
#include "alerts/AlertRules.h"
#include "alerts/AlertText.h"
#include "core/Clock.h"
#include "recall/QStringPrinting.h"
#include "report/Tariff.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

namespace corvane::test {

inline QDate alertDay() { return QDate(2025, 2, 10); }

inline QDateTime at(const char* hhmmss, int dayOffset = 0)
{
    return QDateTime(alertDay().addDays(dayOffset), QTime::fromString(QString::fromLatin1(hhmmss), QStringLiteral("HH:mm:ss")));
}

// Builds the records of several circuits in time order, each reading carrying the day's
// logged energy and cost of its circuit up to it.
class StreamBuilder {
public:
    explicit StreamBuilder(std::optional<Tariff> tariff = std::nullopt, double flatPence = 20)
        : m_tariff(std::move(tariff)), m_flat(flatPence) {}

    // unit at watts every stepS seconds, from `from` up to and including `to`.
    StreamBuilder& steady(int unit, const QDateTime& from, const QDateTime& to, int stepS, double watts)
    {
        for (QDateTime t = from; t <= to; t = t.addSecs(stepS))
            m_points.push_back({unit, t, watts});
        return *this;
    }

    std::vector<AlertReading> build()
    {
        std::stable_sort(m_points.begin(), m_points.end(), [](const Point& a, const Point& b) { return a.time < b.time; });
        std::vector<AlertReading> readings;
        std::map<int, AlertReading> last;
        for (const Point& p : m_points) {
            AlertReading r{p.unit, p.time, p.watts, 0, 0};
            const auto before = last.find(p.unit);
            if (before != last.end() && before->second.time.date() == p.time.date()) {
                const AlertReading& b = before->second;
                // The interval is priced at this reading's power, as the logged energy counts it.
                const double hours = double(b.time.secsTo(p.time)) / 3600;
                const double amps = p.watts / 240;
                const double fromMin = b.time.time().msecsSinceStartOfDay() / 60000.0;
                const double toMin = p.time.time().msecsSinceStartOfDay() / 60000.0;
                r.todayKwh = b.todayKwh + p.watts * hours / 1000;
                r.todayCost = b.todayCost
                    + (m_tariff ? m_tariff->energyCost(p.time.date(), fromMin, toMin, amps, 240, m_flat)
                                : p.watts * hours / 1000 * m_flat / 100);
            }
            last[p.unit] = r;
            readings.push_back(r);
        }
        return readings;
    }

private:
    struct Point {
        int unit;
        QDateTime time;
        double watts;
    };
    std::vector<Point> m_points;
    std::optional<Tariff> m_tariff;
    double m_flat;
};

inline AlertRules rulesOf(const QByteArray& text, const CircuitNames& names = {})
{
    auto parsed = parseAlertRules(text, names);
    if (const LineError* error = std::get_if<LineError>(&parsed)) {
        ADD_FAILURE() << "line " << error->line << ": " << error->message.toStdString();
        return {};
    }
    return std::get<AlertRules>(std::move(parsed));
}

// "14:10:00 fired kettle_left_on", in the order they came.
inline QString eventText(const AlertEvent& event)
{
    const QString day = event.time.date() == alertDay() ? QString() : event.time.toString(QStringLiteral("MM-dd "));
    return day + timeText(event.time) + (event.change == AlertChange::Fired ? QStringLiteral(" fired ") : QStringLiteral(" cleared "))
        + event.rule.id;
}

// Replays readings as a replayed day is judged: the clock stands at each record's time.
inline std::vector<AlertEvent> replay(AlertEvaluator& evaluator, const std::vector<AlertReading>& readings)
{
    std::vector<AlertEvent> events;
    for (const AlertReading& r : readings) {
        for (AlertEvent& e : evaluator.tick(r.time))
            events.push_back(std::move(e));
        for (AlertEvent& e : evaluator.take(r, r.time))
            events.push_back(std::move(e));
    }
    return events;
}

inline QStringList textsOf(const std::vector<AlertEvent>& events)
{
    QStringList texts;
    for (const AlertEvent& e : events)
        texts << eventText(e);
    return texts;
}

} // namespace corvane::test
