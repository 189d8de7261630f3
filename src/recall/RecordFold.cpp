/*
 * Decides whether two fold settings are interchangeable: calibration and price by bit pattern, so
 * 0.0 and -0.0 differ, the rest by ==.
 */
#include "recall/RecordFold.h"

#include "core/SameBits.h"

namespace corvane {

bool FoldSettings::operator==(const FoldSettings& other) const
{
    return allUnits == other.allUnits && unitTicked == other.unitTicked && unitRgb == other.unitRgb
        && sameBits(trace.calibration, other.trace.calibration) && trace.continuous == other.trace.continuous
        && sameBits(kwHrCost, other.kwHrCost) && layer == other.layer;
}

} // namespace corvane
