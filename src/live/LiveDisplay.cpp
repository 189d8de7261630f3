#include "live/LiveDisplay.h"

#include "core/NumberText.h"
#include "live/LiveReadout.h"

namespace corvane {

namespace {
constexpr double kBarMaximum = kFullScale;
}

double displayValueOf(std::int64_t subAv, double biasValue, double multiplyValue)
{
    double v = (double(subAv) + biasValue) * multiplyValue;
    if (v > kFullScale)
        v = kFullScale - 1;
    if (v < 1)
        v = 0;
    if (v > kBarMaximum)
        v = kBarMaximum;
    return v;
}

DisplayedReading displayReading(CorvaneModule& module, const AveragedReading& reading, int minuteOfDay,
                                const QString& timeText, WithCaptions with)
{
    DisplayedReading d;
    d.unit = reading.unit;
    if (reading.outcome != AveragingOutcome::Interval || reading.subSmpl < 1)
        return d;
    if (reading.subAv > kHighestDisplayedAverage)
        return d;

    UnitTables& t = module.Live;
    if (minuteOfDay == 0) {
        // A new day: every trace restarts at the left edge, and each unit's next interval is
        // measured from zero, which normally makes it too large to display.
        for (int i = 0; i <= 15; ++i) {
            t.TraceLastX[std::size_t(i)] = 0;
            t.PrevTotal[std::size_t(i)] = 0;
        }
    }

    module.LastRawAverage = double(reading.subAv);
    d.value = displayValueOf(reading.subAv, module.BiasValue, module.MultiplyValue);

    const auto u = std::size_t(reading.unit);
    const double y = plotY(d.value);
    if (t.TraceLastY[u] == 0)
        t.TraceLastY[u] = y; // first point since Start: a level line from the left edge
    d.from = QPointF(t.TraceLastX[u], t.TraceLastY[u]);
    d.to = QPointF(minuteOfDay, y);
    d.colour = module.unitColour(reading.unit);
    t.TraceLastY[u] = y;
    t.TraceLastX[u] = minuteOfDay;

    d.displayed = true;
    if (with == WithCaptions::No)
        return d;
    const LiveReadout readout = liveReadout(d.value, module.VoltsRms);
    d.captions.push_back({LiveLabel::AdcReadout, readout.adc});
    d.captions.push_back({LiveLabel::AmpsReadout, readout.amps});
    d.captions.push_back({LiveLabel::WattsReadout, readout.watts});
    d.unitReading = CaptionText::numberThen(reading.unit, " ", timeText);
    return d;
}

} // namespace corvane
