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

inline double ampsOfValue(double v)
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

RecordEnergy::RecordEnergy()
{
    for (AmpsEntry& entry : m_amps)
        entry = {std::numeric_limits<double>::quiet_NaN(), 0}; // NaN matches no display value
    for (std::size_t d = 0; d < m_hours.size(); ++d)
        m_hours[d] = double(d) / 60;
}

double RecordEnergy::ampsOf(double v) { return ampsOfValue(v); }

double RecordEnergy::amps(double v) { return rememberedAmps(v); }

double RecordEnergy::hours(double m, double p) const { return tabledHours(m, p); }

} // namespace corvane
