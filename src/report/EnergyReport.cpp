#include "report/EnergyReport.h"

#include "logfile/LogName.h"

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
    const Tariff* tariff = request.tariff ? &*request.tariff : nullptr;
    DayEnergy reader(request.settings, tariff);
    reader.setUnits(request.units);

    std::optional<Period> period;
    DayTail before;
    DayTail tail;
    std::optional<QDate> tailOf; // the day `before` belongs to
    for (const QDate& date : request.days) {
        // The day before the first one is read for its tail only, so a report that starts
        // on a day the logging ran into from the evening before counts that first interval.
        if (!tailOf || *tailOf != date.addDays(-1)) {
            UnitEnergies ignored;
            const bool read = reader.read(logPathOf(request.folder, date.addDays(-1)), date.addDays(-1), nullptr,
                                          ignored, before) == DayEnergy::Outcome::Read;
            tailOf = read ? std::optional<QDate>(date.addDays(-1)) : std::nullopt;
        }
        const QString label = periodOf(date, request.grouping);
        if (period && period->label != label) {
            if (period->daysRead > 0)
                addRows(*period, request.circuits, result.rows);
            period.reset();
        }
        if (!period)
            period = Period{label, {}, 0, 0};

        const auto outcome = reader.read(logPathOf(request.folder, date), date, tailOf ? &before : nullptr,
                                         period->units, tail);
        if (outcome == DayEnergy::Outcome::Read) {
            ++period->daysRead;
            if (tariff)
                period->standing += tariff->standingCharge(date);
            before = tail;
            tailOf = date;
        } else {
            if (outcome == DayEnergy::Outcome::Missing)
                result.missing.push_back(date);
            else
                result.unreadable.push_back({date, reader.problem()});
            tailOf.reset();
        }
    }
    if (period && period->daysRead > 0)
        addRows(*period, request.circuits, result.rows);
    return result;
}

} // namespace corvane
