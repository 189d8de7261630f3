#include "core/CalibrationCommands.h"

#include "core/NumberText.h"

namespace corvane {

QString setZero(CorvaneModule& module)
{
    module.BiasValue = -module.LastRawAverage;
    return numberText(module.BiasValue);
}

std::optional<QString> setMult(CorvaneModule& module, QStringView refText)
{
    const double biased = module.LastRawAverage + module.BiasValue;
    // Right after Set Zero the biased reading is exactly 0 until the next interval arrives;
    // a multiplier of infinity would wipe out every trace, so keep the old one.
    if (biased == 0)
        return std::nullopt;

    module.RefWatts = leadingNumber(refText);
    double refAmps = module.RefWatts / 240;
    if (module.VoltsRms == 110)
        refAmps = (240 * refAmps) / 110;
    const double ratio = refAmps / biased;
    const double m = 100 * ratio;
    module.MultiplyValue = 0.699 * m;
    const double shown = cut(100 * m) / 100;
    return QStringLiteral("Mult x ") + numberText(shown);
}

} // namespace corvane
