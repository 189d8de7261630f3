#include "recall/CostAccount.h"

#include "core/NumberText.h"

#include <cmath>
#include <cstring>
#include <limits>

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

// The energy accounting's own conversion of a display value: whole milliamps, in amps.
inline double ampsOf(double v)
{
    const double milliamps = 15000 * v / 1100;
    return wholeMilliamps(milliamps) / 1000;
}

inline std::optional<double> costAt(double amps, double hours, double voltsRms, double rate)
{
    const double watts = voltsRms * amps;
    const double kwHours = hours * watts / 1000;
    if (hours < 0)
        return std::nullopt;
    return rate * kwHours;
}

} // namespace

std::optional<double> recordCost(double v, double m, double p, double voltsRms, double kwHrCost)
{
    return costAt(ampsOf(v), (m - p) / 60, voltsRms, kwHrCost / 100);
}

CostAccount::CostAccount(CorvaneModule& module) : m_module(module)
{
    for (AmpsEntry& entry : m_amps)
        entry = {std::numeric_limits<double>::quiet_NaN(), 0}; // NaN matches no display value
    for (std::size_t d = 0; d < m_hours.size(); ++d)
        m_hours[d] = double(d) / 60;
}

double CostAccount::amps(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    AmpsEntry& entry = m_amps[std::size_t((bits * 0x9E3779B97F4A7C15ULL) >> 54) % m_amps.size()];
    if (!(entry.v == v)) // loads hold steady, so the same few values come again and again
        entry = {v, ampsOf(v)};
    return entry.amps;
}

double CostAccount::hours(double m, double p) const
{
    const double minutes = m - p;
    if (minutes >= 0 && minutes < double(m_hours.size())) {
        const auto whole = std::size_t(minutes);
        if (double(whole) == minutes)
            return m_hours[whole];
    }
    return minutes / 60;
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
    if (!(kwHrCost == m_rateOf)) {
        m_rateOf = kwHrCost;
        m_rate = kwHrCost / 100;
    }
    if (const auto cost = costAt(amps(v), hours(m, p), m_module.VoltsRms, m_rate))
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
