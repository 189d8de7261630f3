#pragma once
// One record's cost worked out afresh, without the remembered parts a pass keeps: what the
// tests hold the cost account and the pass to.
#include "recall/RecordEnergy.h"

#include <optional>

namespace corvane::test {

// Display value v held from minute p to minute m, at voltsRms, with kwHrCost hundredths of the
// currency per kW/Hr; nothing when m lies before p.
inline std::optional<double> recordCost(double v, double m, double p, double voltsRms, double kwHrCost)
{
    const double hours = (m - p) / 60;
    if (hours < 0)
        return std::nullopt;
    RecordEnergy fresh;
    return kwHrCost / 100 * RecordEnergy::kwHours(fresh.amps(v), hours, voltsRms);
}

} // namespace corvane::test
