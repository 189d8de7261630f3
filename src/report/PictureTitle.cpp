/*
 * Words a saved picture's file name, heading and legend from the dates and units it is given. In
 * both the file name and the heading, an empty last date or one equal to the first means a single
 * day.
 */
#include "report/PictureTitle.h"

#include <QStringList>

namespace corvane {

namespace {

QString datesText(const QString& first, const QString& last)
{
    return last.isEmpty() || last == first ? first : first + QStringLiteral(" to ") + last;
}

// "all units", "no units", "unit 3", "units 1, 3 and 7".
QString unitsText(const std::array<bool, 16>& ticked)
{
    QStringList units;
    // Index 0 is passed over, so 15 entries mean that every unit is ticked.
    for (int u = 1; u <= 15; ++u)
        if (ticked[std::size_t(u)])
            units << QString::number(u);
    if (units.size() == 15)
        return QStringLiteral("all units");
    if (units.isEmpty())
        return QStringLiteral("no units");
    if (units.size() == 1)
        return QStringLiteral("unit ") + units.front();
    // At least two units are left here. Taking the last one off lets 1, 3 and 7 become "1, 3",
    // then " and 7".
    const QString last = units.takeLast();
    return QStringLiteral("units ") + units.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

QString pictureFileName(const QString& firstDate, const QString& lastDate)
{
    if (lastDate.isEmpty() || lastDate == firstDate)
        return QStringLiteral("Corvane-%1.png").arg(firstDate);
    // Both dates go in with one arg call, so a "%" in the first is not taken for a place marker.
    return QStringLiteral("Corvane-%1_%2.png").arg(firstDate, lastDate);
}

PictureTitle pictureTitle(const QString& firstDate, const QString& lastDate, const std::array<bool, 16>& ticked,
                          const std::vector<int>& legendUnits, const CircuitNames& circuits)
{
    PictureTitle title;
    title.heading = datesText(firstDate, lastDate) + QStringLiteral(", ") + unitsText(ticked);
    // The legend follows legendUnits alone, whatever is ticked.
    for (const int unit : legendUnits) {
        const QString name = circuits.of(unit);
        title.legend.push_back({unit, name.isEmpty() ? QString::number(unit) : QString::number(unit) + QLatin1Char(' ') + name});
    }
    return title;
}

} // namespace corvane
