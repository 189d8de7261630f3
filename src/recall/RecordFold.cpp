#include "recall/RecordFold.h"

#include <cstring>

namespace corvane {

namespace {
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
} // namespace

bool FoldSettings::operator==(const FoldSettings& other) const
{
    return allUnits == other.allUnits && unitTicked == other.unitTicked && unitRgb == other.unitRgb
        && sameBits(trace.biasValue, other.trace.biasValue) && sameBits(trace.multiplyValue, other.trace.multiplyValue)
        && trace.continuous == other.trace.continuous && sameBits(kwHrCost, other.kwHrCost)
        && sameBits(voltsRms, other.voltsRms) && layer == other.layer;
}

} // namespace corvane
