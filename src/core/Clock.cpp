/*
 * Formats the date and time fields just as the QDateTime carries them, with no zone conversion,
 * and pads with zeros so columns line up: 7 becomes "07".
 */
#include "core/Clock.h"

namespace corvane {

static QString twoDigits(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

QString dateText(const QDateTime& when)
{
    const QDate d = when.date();
    return twoDigits(d.month()) + QLatin1Char('-') + twoDigits(d.day()) + QLatin1Char('-')
        + QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
}

QString timeText(const QDateTime& when)
{
    const QTime t = when.time();
    return twoDigits(t.hour()) + QLatin1Char(':') + twoDigits(t.minute()) + QLatin1Char(':') + twoDigits(t.second());
}

} // namespace corvane
