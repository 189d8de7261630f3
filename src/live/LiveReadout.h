#pragma once
// The ADC, Amps and Watts readouts under the main trace box for one display value.
#include "live/CaptionText.h"

namespace corvane {

struct LiveReadout {
    CaptionText adc;   // "ADC   500" (three blanks)
    CaptionText amps;  // "Amps 6.7A"
    CaptionText watts; // "Watts 1642W"
};

// displayValue is the limited display value (0..1100; 1099 stands for the top of the bar).
// The Watts figure is counted down from the full-scale wattage of 15 A at voltsRms
// (3600 W at 240 V, 1650 W at 110 V), so both settings read alike at the ends of the scale.
LiveReadout liveReadout(double displayValue, double voltsRms);

} // namespace corvane
