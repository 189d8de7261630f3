/*
 * Works out how much of 15 A the display value leaves unused, then subtracts that from full scale
 * to get amps and watts.
 */
#include "live/LiveReadout.h"

#include "core/NumberText.h"

#include <cmath>

namespace corvane {

LiveReadout liveReadout(double displayValue, double voltsRms)
{
    double v = displayValue;
    if (v == 1099)
        v = 1100; // the bar stops one short of the top, the readout does not

    // At 500, 600 x 13.8 = 8280 makes a 8.28, so 6.7 A; at 240 V, 3600 - 1958 = 1642 W.
    const double r = roundHalfEven(1100 - v) * 13.8;
    double a = double(intDiv(std::int64_t(std::floor(100 * r)), 100)) / 1000;
    // Without this, 0 would give 15.18 and read -0.2 A.
    if (v == 0)
        a = 15;
    const double w = a * voltsRms * 0.99 - 9;

    const double amps = std::floor(10 * (15 - a)) / 10;
    const double fullScaleWatts = voltsRms * 15;
    const double watts = v == 0 ? 0 : fullScaleWatts - std::floor(w);

    LiveReadout out;
    out.adc = CaptionText("ADC   ", std::floor(v));
    out.amps = CaptionText("Amps ", amps, "A");
    out.watts = CaptionText("Watts ", watts, "W");
    return out;
}

} // namespace corvane
