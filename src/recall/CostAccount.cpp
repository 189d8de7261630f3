#include "recall/CostAccount.h"

#include "core/NumberText.h"

#include <cmath>

namespace corvane {

namespace {

// floor(100 x mA) integer-divided by 100. Runs for every drawn record, so the usual
// values take a path without a library call or a run-time division.
double wholeMilliamps(double milliamps)
{
    const double hundredths = 100 * milliamps;
    constexpr double kExact = 9.0e15; // whole numbers below this convert exactly
    if (hundredths >= 0 && hundredths < kExact)
        return double(std::int64_t(hundredths) / 100); // truncation is the floor here
    const double floored = std::floor(hundredths);
    if (std::fabs(floored) < kExact)
        return double(std::int64_t(floored) / 100); // truncating toward zero
    return std::trunc(floored / 100);
}

} // namespace

std::optional<double> recordCost(double v, double m, double p, double voltsRms, double kwHrCost)
{
    const double milliamps = 15000 * v / 1100;
    // Whole milliamps only: the energy accounting has its own conversion.
    const double amps = wholeMilliamps(milliamps) / 1000;
    const double watts = voltsRms * amps;
    const double hours = (m - p) / 60;
    const double kwHours = hours * watts / 1000;
    const double rate = kwHrCost / 100;
    if (hours < 0)
        return std::nullopt;
    return rate * kwHours;
}

QString moneyText(double amount)
{
    if (!std::isfinite(amount))
        return numberText(amount);
    if (amount < 0)
        return QLatin1Char('-') + moneyText(-amount);
    double hundredths = std::floor(100 * amount);
    if (hundredths == 0)
        hundredths = 0; // never "-0"
    QString text = QString::number(hundredths, 'f', 0);
    while (text.size() < 3)
        text.prepend(QLatin1Char('0'));
    text.insert(text.size() - 2, QLatin1Char('.'));
    return text;
}

void CostAccount::clear()
{
    for (int u = 0; u <= 15; ++u)
        m_module.UnitCost[std::size_t(u)] = 0;
}

void CostAccount::addRecord(int unit, double v, double m, double p, double kwHrCost)
{
    if (const auto cost = recordCost(v, m, p, m_module.VoltsRms, kwHrCost))
        m_module.UnitCost[std::size_t(unit)] += *cost;
}

double CostAccount::total()
{
    double sum = 0;
    for (int u = kFirstUnit; u <= kLastUnit; ++u)
        sum += m_module.UnitCost[std::size_t(u)];
    m_module.TotalCost = sum;
    return sum;
}

std::optional<QString> CostAccount::legendCaption(int unit, const QString& currency) const
{
    const double cost = m_module.UnitCost[std::size_t(unit)];
    if (!(cost > 0))
        return std::nullopt;
    return numberText(unit) + QLatin1Char(' ') + currency + moneyText(cost);
}

QString CostAccount::totalCaption(const QString& currency) const
{
    return currency + moneyText(m_module.TotalCost);
}

} // namespace corvane
