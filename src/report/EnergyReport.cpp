#include "report/EnergyReport.h"

#include "logfile/LogName.h"
#include "report/DaysInOrder.h"

#include <QDir>

namespace corvane {

std::vector<QDate> daysFrom(const QDate& first, const QDate& last)
{
    std::vector<QDate> days;
    for (QDate d = first; d <= last; d = d.addDays(1))
        days.push_back(d);
    return days;
}

QString logPathOf(const QString& folder, const QDate& date)
{
    return QDir(folder).filePath(logNameOfDate(dateTextOf(date)));
}

namespace {

struct Period {
    QString label;
    UnitEnergies units;
    LoggedTime covered; // minutes from the first day's midnight that any unit was logged
    int daysRead = 0;
    double standing = 0;
};

// What joins a day to the day before: each unit's interval from its last record before
// midnight to its first after.
struct DayJoin {
    UnitEnergies units{};
    LoggedTime covered; // minutes of the day, from before its midnight
};

void addDay(Period& period, const DayReading& day, const DayJoin& join, double dayStart, double standing)
{
    UnitEnergies& units = period.units;
    // Record by record, in the order a recall pass over these days adds them.
    for (const DayReading::Priced& p : day.priced) {
        units[std::size_t(p.unit)].kwHours += p.kwHours;
        units[std::size_t(p.unit)].cost += p.cost;
    }
    for (std::size_t u = 1; u < units.size(); ++u) {
        for (const UnitEnergy* logged : {&day.logged[u], &join.units[u]}) {
            units[u].hasRecords = units[u].hasRecords || logged->hasRecords;
            units[u].loggedKwHours += logged->loggedKwHours;
            units[u].loggedHours += logged->loggedHours;
            units[u].tariffCost += logged->tariffCost;
        }
    }
    // Nothing of this day or a later one starts before the longest interval that joins it
    // to the day before.
    period.covered.settleBefore(dayStart - kLongestLoggedMinutes);
    for (const LoggedTime* covered : {&day.covered, &join.covered})
        for (const LoggedTime::Span& span : covered->open())
            period.covered.add(dayStart + span.from, dayStart + span.to);
    ++period.daysRead;
    period.standing += standing;
}

// The units of a period with records, in number order, then its total: the unrounded
// figures added in unit order (as the recall window adds its total), with the time any
// unit was logged.
std::vector<ReportRow> rowsOf(const Period& period, const CircuitNames& circuits)
{
    std::vector<ReportRow> rows;
    ReportRow total{period.label, 0, QStringLiteral("total"), {}};
    for (int u = 1; u <= 15; ++u) {
        const UnitEnergy& e = period.units[std::size_t(u)];
        if (!e.hasRecords)
            continue;
        rows.push_back({period.label, u, circuits.of(u), e});
        total.energy.hasRecords = true;
        total.energy.kwHours += e.kwHours;
        total.energy.cost += e.cost;
        total.energy.loggedKwHours += e.loggedKwHours;
        total.energy.tariffCost += e.tariffCost;
    }
    total.energy.loggedHours = period.covered.hours();
    total.energy.tariffCost += period.standing;
    rows.push_back(total);
    return rows;
}

void addRows(const Period& period, const CircuitNames& circuits, std::vector<ReportRow>& rows)
{
    for (ReportRow& row : rowsOf(period, circuits))
        rows.push_back(std::move(row));
}

} // namespace

QString rangeLabel(const QDate& first, const QDate& last)
{
    return dateTextOf(first) + QStringLiteral(" to ") + dateTextOf(last);
}

ReportResult energyReport(const ReportRequest& request)
{
    ReportResult result;
    if (request.days.empty())
        return result;
    const Tariff* tariff = request.tariff ? &*request.tariff : nullptr;

    // The day before the first one is read for its tail only, so a report that starts on
    // a day the logging ran into from the evening before counts that first interval.
    std::vector<DayToRead> toRead;
    const QDate dayBefore = request.days.front().addDays(-1);
    toRead.push_back({logPathOf(request.folder, dayBefore), dayBefore});
    for (const QDate& date : request.days)
        toRead.push_back({logPathOf(request.folder, date), date});
    const int threads = request.threads > 0 ? request.threads : DaysInOrder::threadsFor(toRead.size());
    DaysInOrder readings(toRead, request.settings, tariff, request.units, threads);
    DayEnergy joiner(request.settings, tariff, request.units);

    DayReading before = readings.next();
    QDate beforeDate = dayBefore;
    std::optional<Period> period;
    int periodsWritten = 0;
    // The whole range, added up record by record as one recall pass over it adds it.
    const QDate rangeFirst = request.rangeFirst.isValid() ? request.rangeFirst : request.days.front();
    const QDate rangeLast = request.rangeLast.isValid() ? request.rangeLast : request.days.back();
    Period whole{rangeLabel(rangeFirst, rangeLast), {}, {}, 0, 0};
    for (const QDate& date : request.days) {
        if (request.stop && request.stop->load())
            return {};
        DayReading day = readings.next();
        const QString label = periodOf(date, request.grouping);
        if (period && period->label != label) {
            if (period->daysRead > 0) {
                addRows(*period, request.circuits, result.rows);
                ++periodsWritten;
            }
            period.reset();
        }
        if (!period)
            period = Period{label, {}, {}, 0, 0};

        if (day.outcome == DayReading::Outcome::Missing)
            result.missing.push_back(date);
        if (day.outcome == DayReading::Outcome::Failed)
            result.unreadable.push_back({date, day.problem});
        if (day.outcome == DayReading::Outcome::Read) {
            DayJoin join;
            if (before.outcome == DayReading::Outcome::Read && beforeDate == date.addDays(-1)) {
                for (std::size_t u = 1; u < join.units.size(); ++u) {
                    if (!before.last[u] || !day.first[u])
                        continue;
                    const double from = before.last[u]->minute - 1440;
                    const double to = day.first[u]->minute;
                    if (joiner.addLogged(join.units[u], date, day.first[u]->displayValue, from, to))
                        join.covered.add(from, to);
                }
            }
            const double dayStart = 1440.0 * double(request.days.front().daysTo(date));
            const double standing = tariff ? tariff->standingCharge(date) : 0;
            addDay(*period, day, join, dayStart, standing);
            addDay(whole, day, join, dayStart, standing);
        }
        before = std::move(day);
        beforeDate = date;
    }
    if (period && period->daysRead > 0) {
        addRows(*period, request.circuits, result.rows);
        ++periodsWritten;
    }
    if (whole.daysRead > 0) {
        result.whole = rowsOf(whole, request.circuits);
        // Several periods end in the total of them all, cut once like each of theirs.
        if (periodsWritten > 1)
            result.rows.push_back(result.whole.back());
    }
    return result;
}

} // namespace corvane
