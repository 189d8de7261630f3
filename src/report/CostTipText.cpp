/*
 * Builds the tooltip texts for one circuit and for the total. Both put their own title line over
 * the same two lines of figures, which give way to a short notice when writableFigures refuses the
 * numbers.
 */
#include "report/CostTipText.h"

#include "recall/CostAccount.h"
#include "report/ReportFormat.h"

#include <cmath>

namespace corvane {

namespace {

QString figuresText(const UnitEnergy& e, const QString& currency)
{
    if (!writableFigures(e))
        return QStringLiteral("Figures too large to show");
    // One arg() call takes all six texts, so a % in the currency is not read as a placeholder.
    return QStringLiteral("Shown: %1 kWh, %2%3, each day's first reading counted from midnight\n"
                          "Logged: %4 kWh over %5, %2%6 at the same price")
        .arg(QString::number(e.kwHours, 'f', 3), currency, moneyText(e.cost), QString::number(e.loggedKwHours, 'f', 3),
             loggedDurationText(e.loggedHours), moneyText(e.tariffCost));
}

} // namespace

QString loggedDurationText(double hours)
{
    // Rounds to whole minutes before splitting off hours: 1.9999 h is 120 minutes and gives "2 h 0
    // min", never "1 h 60 min". NaN, infinite and negative hours count as 0.
    const double minutes = std::isfinite(hours) && hours > 0 ? std::floor(hours * 60 + 0.5) : 0;
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(minutes, 0, 'f', 0);
    const double wholeHours = std::floor(minutes / 60);
    return QStringLiteral("%1 h %2 min").arg(wholeHours, 0, 'f', 0).arg(minutes - 60 * wholeHours, 0, 'f', 0);
}

QString unitCostTip(int unit, const QString& name, const UnitEnergy& energy, const QString& currency)
{
    const QString title = name.isEmpty() ? QStringLiteral("Unit %1").arg(unit) : name;
    return title + QLatin1Char('\n') + figuresText(energy, currency);
}

QString totalCostTip(const UnitEnergy& total, const QString& currency)
{
    return QStringLiteral("All circuits\n") + figuresText(total, currency);
}

} // namespace corvane
