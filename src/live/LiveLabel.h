#pragma once
// The labels of the main window that the acquisition routine writes, named by what they show.
// Which control shows each is the window's business.
#include <QString>

namespace corvane {

enum class LiveLabel {
    Total,        // "Total = 125954"
    SubTot,       // "SubTot = 2498"
    Samples,      // "Samples = 1005"
    Average,      // "Average = 125"
    SubSmpl,      // "SubSmpl = 5"
    SubAv,        // "SubAv = 499"
    AdcReadout,   // "ADC 0"
    AmpsReadout,  // "Amps 0A"
    WattsReadout, // "Watts 0W"
    DateLine,     // "Tue 12-18-2007 14:05:33"
    Minutes,      // "Minutes 845"
};

// A text for one of them.
struct Caption {
    LiveLabel label;
    QString text;
};

} // namespace corvane
