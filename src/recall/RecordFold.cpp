#include "recall/RecordFold.h"

#include "core/SameBits.h"

namespace corvane {

bool FoldSettings::operator==(const FoldSettings& other) const
{
    return allUnits == other.allUnits && unitTicked == other.unitTicked && unitRgb == other.unitRgb
        && sameBits(trace.biasValue, other.trace.biasValue) && sameBits(trace.multiplyValue, other.trace.multiplyValue)
        && trace.continuous == other.trace.continuous && sameBits(kwHrCost, other.kwHrCost)
        && sameBits(voltsRms, other.voltsRms) && layer == other.layer;
}

} // namespace corvane
