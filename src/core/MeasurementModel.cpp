/*
 * Resets the per-unit tables and supplies the swatch colours and the scale labels, whose captions
 * are written from the number scaleNumber returns.
 */
#include "core/MeasurementModel.h"

#include "core/NumberText.h"

#include <cmath>

namespace corvane {

void UnitTables::resetUnits()
{
    for (int i = 0; i <= 15; ++i) {
        PrevTotal[i] = 0;
        PrevSamples[i] = 0;
        TraceLastX[i] = 0;
        TraceLastY[i] = 0;
    }
}

const std::array<Rgb, 16>& swatchColours()
{
    static const std::array<Rgb, 16> colours = {
        rgbOf(255, 128, 0),   rgbOf(0, 0, 0),       rgbOf(255, 0, 0),     rgbOf(255, 255, 0),
        rgbOf(0, 255, 0),     rgbOf(0, 255, 255),   rgbOf(0, 0, 255),     rgbOf(255, 0, 255),
        rgbOf(224, 224, 224), rgbOf(255, 128, 128), rgbOf(255, 192, 128), rgbOf(255, 255, 128),
        rgbOf(128, 255, 128), rgbOf(128, 255, 255), rgbOf(128, 128, 255), rgbOf(255, 128, 255),
    };
    return colours;
}

double scaleNumber(Scale scale, int labelIndex, double voltsRms)
{
    // Label 1 is the top of the scale (k is 11, so 1100 in ADC) and label 12 is its zero.
    const int k = 12 - labelIndex;
    if (scale == Scale::Adc)
        return 100.0 * k;
    // Cut to tenths before Watts are formed: label 2 gives 13.63, cut to 13.6, so 3264 W at 240 V.
    const double amps = std::floor(10 * ((15.0 * k) / 11)) / 10;
    return scale == Scale::Amps ? amps : voltsRms * amps;
}

QString scaleCaption(Scale scale, int labelIndex, double voltsRms)
{
    return numberText(scaleNumber(scale, labelIndex, voltsRms)) + QLatin1Char(' ');
}

} // namespace corvane
