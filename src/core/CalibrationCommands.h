#pragma once
// The two calibration commands of the main window, as pure rules on the shared state.
// The window writes the returned captions and saves the settings afterwards.
#include "core/CorvaneModule.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace corvane {

// Set Zero: the latest raw average becomes the zero. Returns the new caption of BiasVal
// (the bias alone, with no "Bias " in front).
QString setZero(CorvaneModule& module);

// Set Mult: the multiplier that makes the latest biased reading show the wattage typed in
// the W Ref box. Returns the new caption of Multiplier ("Mult x 0.13"), or nothing when
// the latest biased reading is 0: there is then no ratio to form, and the multiplier, its
// caption and RefWatts are left as they were (the settings need not be saved).
std::optional<QString> setMult(CorvaneModule& module, QStringView refText);

} // namespace corvane
