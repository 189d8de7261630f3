#include "recall/RecordEnergy.h"

#include <cmath>
#include <cstdint>
#include <cstring>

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

inline double ampsOf(double v)
{
    const double milliamps = 15000 * v / 1100; // 1100 display units stand for 15 A
    return wholeMilliamps(milliamps) / 1000;
}

inline std::optional<RecordEnergyValue> priced(double amps, double hours, double voltsRms, double rate)
{
    const double kwHours = RecordEnergy::kwHours(amps, hours, voltsRms);
    if (hours < 0)
        return std::nullopt;
    return RecordEnergyValue{kwHours, rate * kwHours};
}

} // namespace

std::optional<double> recordCost(double v, double m, double p, double voltsRms, double kwHrCost)
{
    if (const auto value = priced(ampsOf(v), (m - p) / 60, voltsRms, kwHrCost / 100))
        return value->cost;
    return std::nullopt;
}

RecordEnergy::RecordEnergy()
{
    for (AmpsEntry& entry : m_amps)
        entry = {std::numeric_limits<double>::quiet_NaN(), 0}; // NaN matches no display value
    for (std::size_t d = 0; d < m_hours.size(); ++d)
        m_hours[d] = double(d) / 60;
}

double RecordEnergy::amps(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    AmpsEntry& entry = m_amps[std::size_t((bits * 0x9E3779B97F4A7C15ULL) >> 54) % m_amps.size()];
    if (!(entry.v == v))
        entry = {v, ampsOf(v)};
    return entry.amps;
}

double RecordEnergy::hours(double m, double p) const
{
    const double minutes = m - p;
    if (minutes >= 0 && minutes < double(m_hours.size())) {
        const auto whole = std::size_t(minutes);
        if (double(whole) == minutes)
            return m_hours[whole];
    }
    return minutes / 60;
}

std::optional<RecordEnergyValue> RecordEnergy::record(double v, double m, double p, double voltsRms, double kwHrCost)
{
    if (!(kwHrCost == m_rateOf)) {
        m_rateOf = kwHrCost;
        m_rate = kwHrCost / 100;
    }
    return priced(amps(v), hours(m, p), voltsRms, m_rate);
}

} // namespace corvane
