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
    int daysRead = 0;
    double standing = 0;
};

void addRows(const Period& period, const CircuitNames& circuits, std::vector<ReportRow>& rows)
{
    ReportRow total{period.label, 0, QStringLiteral("total"), {}};
    // Summed in unit order, as the recall window sums its total.
    for (int u = 1; u <= 15; ++u) {
        const UnitEnergy& e = period.units[std::size_t(u)];
        if (!e.hasRecords)
            continue;
        rows.push_back({period.label, u, circuits.of(u), e});
        total.energy.hasRecords = true;
        total.energy.kwHours += e.kwHours;
        total.energy.cost += e.cost;
        total.energy.loggedKwHours += e.loggedKwHours;
        total.energy.loggedHours += e.loggedHours;
        total.energy.tariffCost += e.tariffCost;
    }
    total.energy.tariffCost += period.standing;
    rows.push_back(total);
}

} // namespace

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
    for (const QDate& date : request.days) {
        DayReading day = readings.next();
        const QString label = periodOf(date, request.grouping);
        if (period && period->label != label) {
            if (period->daysRead > 0)
                addRows(*period, request.circuits, result.rows);
            period.reset();
        }
        if (!period)
            period = Period{label, {}, 0, 0};

        if (day.outcome == DayReading::Outcome::Missing)
            result.missing.push_back(date);
        if (day.outcome == DayReading::Outcome::Failed)
            result.unreadable.push_back({date, day.problem});
        if (day.outcome == DayReading::Outcome::Read) {
            UnitEnergies& units = period->units;
            // Record by record, in the order a recall pass over these days adds them.
            for (const DayReading::Priced& p : day.priced) {
                units[std::size_t(p.unit)].kwHours += p.kwHours;
                units[std::size_t(p.unit)].cost += p.cost;
            }
            const bool joined = before.outcome == DayReading::Outcome::Read && beforeDate == date.addDays(-1);
            for (std::size_t u = 1; u < units.size(); ++u) {
                const UnitEnergy& logged = day.logged[u];
                units[u].hasRecords = units[u].hasRecords || logged.hasRecords;
                units[u].loggedKwHours += logged.loggedKwHours;
                units[u].loggedHours += logged.loggedHours;
                units[u].tariffCost += logged.tariffCost;
                if (joined && before.last[u] && day.first[u])
                    joiner.addLogged(units[u], date, day.first[u]->displayValue, before.last[u]->minute - 1440,
                                     day.first[u]->minute);
            }
            ++period->daysRead;
            if (tariff)
                period->standing += tariff->standingCharge(date);
        }
        before = std::move(day);
        beforeDate = date;
    }
    if (period && period->daysRead > 0)
        addRows(*period, request.circuits, result.rows);
    return result;
}

} // namespace corvane
