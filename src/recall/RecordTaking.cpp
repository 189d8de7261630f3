/*
 * Compares record settings, calibration and price by bit pattern; differing ticks count even while
 * allUnits overrides them.
 */
#include "recall/RecordTaking.h"

#include "core/SameBits.h"

namespace corvane {

bool sameBits(const RecordSettings& a, const RecordSettings& b)
{
    return a.units == b.units && sameBits(a.trace.calibration, b.trace.calibration)
        && a.trace.continuous == b.trace.continuous && sameBits(a.kwHrCost, b.kwHrCost);
}

} // namespace corvane
