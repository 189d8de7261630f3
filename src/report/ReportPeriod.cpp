/*
 * Turns date texts into QDate and back and labels a day with its period; the command line's dates
 * and the tariff's block dates both pass through parseDateText, so its form binds both.
 */
#include "report/ReportPeriod.h"

#include <QRegularExpression>

namespace corvane {

std::optional<QDate> parseDateText(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d\\d)-(\\d\\d)-(\\d\\d\\d\\d)$"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // QDate takes year, month, day, hence the groups 3, 1, 2. 02-29-2025 fits the form but is
    // refused below, as 2025 has no such day.
    const QDate date(match.captured(3).toInt(), match.captured(1).toInt(), match.captured(2).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString dateTextOf(const QDate& date) { return date.toString(QStringLiteral("MM-dd-yyyy")); }

QString periodOf(const QDate& date, Grouping grouping)
{
    switch (grouping) {
    case Grouping::Day:
        return dateTextOf(date);
    case Grouping::Week: {
        int year = 0;
        // The ISO year can differ from the date's own: 12-30-2024 is the Monday of week 1 of 2025
        // and gives "2025-W01".
        const int week = date.weekNumber(&year);
        return QStringLiteral("%1-W%2").arg(year, 4, 10, QLatin1Char('0')).arg(week, 2, 10, QLatin1Char('0'));
    }
    case Grouping::Month:
        return date.toString(QStringLiteral("MM-yyyy"));
    }
    return QString();
}

std::optional<Grouping> parseGrouping(const QString& text)
{
    if (text == QLatin1String("day"))
        return Grouping::Day;
    if (text == QLatin1String("week"))
        return Grouping::Week;
    if (text == QLatin1String("month"))
        return Grouping::Month;
    return std::nullopt;
}

} // namespace corvane
