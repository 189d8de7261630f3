#pragma once
// The calibration a display value is worked out with: an ADC count added to the raw
// average (the bias), the factor from the biased average to the display value (the
// multiplier) and the mains voltage Watts are counted at. The settings file stores it,
// the shared module holds it for the windows, and the recall pass, its workers and the
// reports take their records with it.
#include "core/SameBits.h"

namespace corvane {

struct Calibration {
    double bias = -410;    // the negative of the reading with no current
    double multiplier = 1;
    double volts = 240;    // 240 or 110
};

inline bool operator==(const Calibration& a, const Calibration& b)
{
    return a.bias == b.bias && a.multiplier == b.multiplier && a.volts == b.volts;
}
inline bool operator!=(const Calibration& a, const Calibration& b) { return !(a == b); }

// Alike to the bit: what was worked out under one calibration stands for another only then.
inline bool sameBits(const Calibration& a, const Calibration& b)
{
    return sameBits(a.bias, b.bias) && sameBits(a.multiplier, b.multiplier) && sameBits(a.volts, b.volts);
}

} // namespace corvane
