#pragma once
// The ADC, Amps and Watts captions for the height of the mouse pointer over the
// recall trace box, and the captions that stand when the pointer leaves it.
#include <QString>

namespace corvane {

struct Readout {
    QString adc;   // "ADC 1087"
    QString amps;  // "Amps 15A"
    QString watts; // "Watts 3555W"
};

// y is the pointer's height in trace-box coordinates (0 at the top, 1100 at the
// bottom, fractional). Positions outside the box, which a drag reports, are not clamped.
Readout cursorReadout(double y, double voltsRms);

// "ADC 0", "Amps 0A", "Watts 0W".
Readout readoutReset();

} // namespace corvane
