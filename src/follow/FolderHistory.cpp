#include "follow/FolderHistory.h"

#include "report/DaysInOrder.h"
#include "report/EnergyReport.h"
#include "report/ReportPeriod.h"

#include <QDir>

#include <algorithm>

namespace corvane {

std::vector<QDate> loggedDays(const QString& folder)
{
    std::vector<QDate> days;
    const QStringList names = QDir(folder).entryList({QStringLiteral("Mains??-??-????.txt")}, QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& name : names)
        if (const auto date = parseDateText(name.mid(5, 10)))
            days.push_back(*date);
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

FolderHistory readFolderHistory(const QString& folder, const QDate& until, const ReportSettings& settings,
                                const std::optional<Tariff>& tariff)
{
    FolderHistory history;
    std::vector<DayToRead> toRead;
    for (const QDate& date : loggedDays(folder))
        if (date < until)
            toRead.push_back({logPathOf(folder, date), date});
    if (toRead.empty())
        return history;
    const Tariff* prices = tariff ? &*tariff : nullptr;
    const std::size_t count = toRead.size();
    const std::vector<DayToRead> days = toRead;
    DaysInOrder readings(std::move(toRead), settings, prices, ReportRequest::allUnits(), DaysInOrder::threadsFor(count));
    DayEnergy joiner(settings, prices, ReportRequest::allUnits());

    std::optional<DayReading> before;
    QDate beforeDate;
    for (const DayToRead& dayToRead : days) {
        DayReading day = readings.next();
        const QDate date = dayToRead.date;
        if (day.outcome == DayReading::Outcome::Failed)
            history.unreadable.push_back(QDir(dayToRead.path).dirName() + QStringLiteral(": ") + day.problem);
        if (day.outcome == DayReading::Outcome::Read) {
            const bool joined = before && before->outcome == DayReading::Outcome::Read && beforeDate == date.addDays(-1);
            for (std::size_t u = 1; u < 16; ++u) {
                UnitEnergy unit;
                unit.loggedKwHours = day.logged[u].loggedKwHours;
                if (joined && before->last[u] && day.first[u])
                    joiner.addLogged(unit, date, day.first[u]->displayValue, before->last[u]->minute - 1440, day.first[u]->minute);
                history.loggedKwh[u] += unit.loggedKwHours;
                history.hasRecords[u] = history.hasRecords[u] || day.logged[u].hasRecords;
            }
        }
        before = std::move(day);
        beforeDate = date;
    }
    if (before && before->outcome == DayReading::Outcome::Read && beforeDate == until.addDays(-1))
        history.dayBefore = before->last;
    return history;
}

} // namespace corvane
