/*
 * Words the figures, durations and events of alerts as plain text. alertJournalLine() puts date
 * and time before alertSentence(), which passes the rule's name, the description and the figure
 * through journalSafe(), so that none of them can break the line or change its reading direction.
 */
#include "alerts/AlertText.h"

#include "core/Clock.h"

#include <QStringList>

#include <cmath>

namespace corvane {

// QString::number() ignores the user's locale, so the decimal mark is a point here and in the two
// functions below.
QString powerText(double watts) { return QString::number(std::round(watts), 'f', 0) + QStringLiteral(" W"); }

QString energyText(double kwh) { return QString::number(kwh, 'f', 3) + QStringLiteral(" kWh"); }

QString costText(double cost) { return QString::number(cost, 'f', 2); }

QString durationText(qint64 ms)
{
    // Rounded to whole seconds before the split, so no part ever shows 60: 59600 ms becomes 60 s
    // and reads "1 min". 5430000 ms reads "1 h 30 min 30 s".
    const qint64 seconds = (ms + 500) / 1000;
    const qint64 h = seconds / 3600, min = seconds / 60 % 60, s = seconds % 60;
    QStringList parts;
    if (h)
        parts << QStringLiteral("%1 h").arg(h);
    if (min)
        parts << QStringLiteral("%1 min").arg(min);
    // Zero parts are left out, but a duration under half a second still gives "0 s" rather than
    // nothing.
    if (s || parts.isEmpty())
        parts << QStringLiteral("%1 s").arg(s);
    return parts.join(QLatin1Char(' '));
}

QString journalSafe(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Direction marks are format characters and U+2028 and U+2029 are separators, so the
        // control category alone would let them through.
        const bool bidi = u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
            || (u >= 0x2066 && u <= 0x2069);
        const bool breaks = u == 0x2028 || u == 0x2029 || u == 0x0085;
        if (c.category() == QChar::Other_Control || bidi || breaks)
            safe += QStringLiteral("\\u{") + QString::number(int(u), 16).toUpper().rightJustified(4, QLatin1Char('0'))
                + QLatin1Char('}');
        else
            safe += c;
    }
    return safe;
}

QString alertSentence(const AlertEvent& event)
{
    const QString head = event.change == AlertChange::Fired ? QStringLiteral("Alert ") : QStringLiteral("Alert cleared ");
    return head + journalSafe(event.rule.name) + QStringLiteral(": ") + journalSafe(event.what) + QStringLiteral(" (")
        + journalSafe(event.figureText) + QLatin1Char(')');
}

QString alertJournalLine(const AlertEvent& event)
{
    return dateText(event.time) + QLatin1Char(' ') + timeText(event.time) + QLatin1Char(' ') + alertSentence(event);
}

} // namespace corvane
