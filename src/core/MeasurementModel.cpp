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

const std::array<QColor, 16>& swatchColours()
{
    static const std::array<QColor, 16> colours = {
        QColor(255, 128, 0),   QColor(0, 0, 0),       QColor(255, 0, 0),     QColor(255, 255, 0),
        QColor(0, 255, 0),     QColor(0, 255, 255),   QColor(0, 0, 255),     QColor(255, 0, 255),
        QColor(224, 224, 224), QColor(255, 128, 128), QColor(255, 192, 128), QColor(255, 255, 128),
        QColor(128, 255, 128), QColor(128, 255, 255), QColor(128, 128, 255), QColor(255, 128, 255),
    };
    return colours;
}

double scaleNumber(Scale scale, int labelIndex, double voltsRms)
{
    const int k = 12 - labelIndex;
    if (scale == Scale::Adc)
        return 100.0 * k;
    const double amps = std::floor(10 * ((15.0 * k) / 11)) / 10;
    return scale == Scale::Amps ? amps : voltsRms * amps;
}

QString scaleCaption(Scale scale, int labelIndex, double voltsRms)
{
    return numberText(scaleNumber(scale, labelIndex, voltsRms)) + QLatin1Char(' ');
}

} // namespace corvane
