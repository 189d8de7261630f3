#pragma once
// The live display of one averaged reading: the calibrated display value, the bar, the
// next segment of the unit's 24-hour trace, the readouts and the unit's time line.
#include "core/CorvaneModule.h"
#include "live/Averaging.h"

#include <QPointF>
#include <QString>

namespace corvane {

// The highest raw interval average the display takes; above it the reading is logged only.
constexpr std::int64_t kHighestDisplayedAverage = 1023;

struct DisplayedReading {
    bool displayed = false;
    int unit = 0;
    double value = 0; // the display value, also the bar's value
    QPointF from;     // the trace segment, in the main trace box's coordinates
    QPointF to;
    Rgb colour = 0;
    CaptionList<3> captions; // the ADC, Amps and Watts readouts
    CaptionText unitReading; // the unit's reading line: unit and time, "2 10:00:07"
};

// The display steps. Only readings with an interval (SubSmpl 1 or more) and a SubAv up to
// 1023 are displayed; nothing changes for the others. A displayed reading sets
// LastRawAverage and the unit's last plotted point; in minute 0 of the day it first sends
// every unit's trace back to the left edge and forgets every unit's previous total. Without
// captions the readouts and the reading line stay empty; all else is the same.
DisplayedReading displayReading(CorvaneModule& module, const AveragedReading& reading, int minuteOfDay,
                                const QString& timeText, WithCaptions with = WithCaptions::Yes);

// (SubAv + BiasValue) x MultiplyValue brought into 0..1100; above 1100 it stops at 1099.
double displayValueOf(std::int64_t subAv, double biasValue, double multiplyValue);

} // namespace corvane
