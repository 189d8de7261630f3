#include "core/CursorReadout.h"

#include "core/MeasurementModel.h"
#include "core/NumberText.h"

#include <cmath>
#include <cstdint>

namespace corvane {

// A pointer position is always small, but a wild value must not reach the integer step as UB.
static std::int64_t wholeCounts(double value)
{
    constexpr double limit = 9e15;
    if (!(value > -limit))
        return -std::int64_t(limit);
    if (value > limit)
        return std::int64_t(limit);
    return std::int64_t(value);
}

Readout cursorReadout(double y, double voltsRms)
{
    // The Amps figure deliberately goes through a cut to whole hundredths, an integer
    // division and a second cut to tenths: the readout has always read 1.3A at
    // y 1000 (1.38 cut), never 1.4, and users compare against that.
    const double v = roundHalfEven(kFullScale - y);
    const double r = v * 13.8;
    double a = double(intDiv(wholeCounts(cut(100 * r)), 100)) / 1000;
    a = cut(10 * a) / 10;
    if (a > 15)
        a = 15;
    double w = 0.99 * (voltsRms * a) - 9;

    Readout readout;
    // The ADC figure floors y rather than rounding it, so it can be one above the v used for Amps.
    readout.adc = QStringLiteral("ADC ") + numberText(kFullScale - cut(y));
    readout.amps = QStringLiteral("Amps ") + numberText(a) + QLatin1Char('A');
    if (w < 0)
        w = 0;
    readout.watts = QStringLiteral("Watts ") + numberText(cut(w)) + QLatin1Char('W');
    return readout;
}

Readout readoutReset()
{
    return {QStringLiteral("ADC 0"), QStringLiteral("Amps 0A"), QStringLiteral("Watts 0W")};
}

} // namespace corvane
