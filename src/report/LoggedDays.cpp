/*
 * Turns a folder listing into sorted dates, those into the runs of days without a log, and the
 * runs into a count or a phrase. daysWithout relies on the date order that loggedDaysIn leaves.
 */
#include "report/LoggedDays.h"

#include "report/ReportPeriod.h"

#include <QStringList>

#include <algorithm>

namespace corvane {

std::vector<QDate> loggedDaysIn(const LogListing& listing, const QDate& first, const QDate& last)
{
    std::vector<QDate> days;
    for (const QString& name : listing.names()) {
        // "Mains" + mm-dd-yyyy + ".txt": the name the writer gives that day's log.
        if (name.size() != 19)
            continue;
        const auto date = parseDateText(name.mid(5, 10));
        if (date && *date >= first && *date <= last)
            days.push_back(*date);
    }
    std::sort(days.begin(), days.end());
    return days;
}

std::vector<DayRun> daysWithout(const std::vector<QDate>& present, const QDate& first, const QDate& last)
{
    std::vector<DayRun> runs;
    // The first day not yet accounted for. For the 1st to the 9th with logs on the 3rd and 4th,
    // the 3rd closes the run 1 to 2, the 4th adds none, and 5 to 9 is left for after the loop.
    QDate from = first;
    for (const QDate& day : present) {
        if (day > from)
            runs.push_back({from, day.addDays(-1)});
        from = day.addDays(1);
    }
    // A log on the last day has moved `from` past it, so no run is added; with no logs the whole
    // range is one run.
    if (from <= last)
        runs.push_back({from, last});
    return runs;
}

qint64 dayCount(const std::vector<DayRun>& runs)
{
    qint64 days = 0;
    // daysTo leaves out one end: the 5th to the 9th gives 4, plus 1 is 5 days.
    for (const DayRun& run : runs)
        days += run.first.daysTo(run.last) + 1;
    return days;
}

QString dayRunsText(const std::vector<DayRun>& runs, std::size_t most)
{
    QStringList parts;
    for (std::size_t i = 0; i < runs.size() && i < most; ++i) {
        const DayRun& run = runs[i];
        parts << (run.first == run.last ? dateTextOf(run.first)
                                        : dateTextOf(run.first) + QStringLiteral(" to ") + dateTextOf(run.last));
    }
    QString text = parts.join(QStringLiteral(", "));
    if (runs.size() > most)
        text += QStringLiteral(" and %1 more stretches").arg(runs.size() - most);
    return text;
}

} // namespace corvane
