/*
 * Works on differences between cumulative figures: each call subtracts what UnitTables holds for
 * the unit, stores the new figures and picks the outcome from the sign of the sample difference.
 * Reports of one unit must therefore come in order.
 */
#include "live/Averaging.h"

#include "core/NumberText.h"

namespace corvane {

AveragedReading averageReading(UnitTables& tables, int unit, std::int32_t total, std::int32_t samples,
                               WithCaptions with)
{
    AveragedReading r;
    r.unit = unit;
    r.total = total;
    r.samples = samples;
    if (samples == 0)
        return r; // a device that reports no samples says nothing about the interval

    const auto u = std::size_t(unit);
    const bool captions = with == WithCaptions::Yes;
    const auto caption = [&](LiveLabel label, const char* prefix, std::int64_t value) {
        if (captions)
            r.captions.push_back({label, CaptionText(prefix, double(value))});
    };
    caption(LiveLabel::Total, "Total = ", total);

    // Widened first, since the difference of two 32-bit values can overflow 32 bits.
    r.subTot = std::int64_t(total) - tables.PrevTotal[u];
    tables.PrevTotal[u] = total;
    caption(LiveLabel::SubTot, "SubTot = ", r.subTot);

    caption(LiveLabel::Samples, "Samples = ", samples);

    caption(LiveLabel::Average, "Average = ", intDiv(total, samples));

    r.subSmpl = std::int64_t(samples) - std::int64_t(tables.PrevSamples[u]);
    caption(LiveLabel::SubSmpl, "SubSmpl = ", r.subSmpl);
    tables.PrevSamples[u] = samples;

    if (r.subSmpl < 0) {
        r.outcome = AveragingOutcome::Dropped;
        return r;
    }
    if (r.subSmpl == 0) {
        r.outcome = AveragingOutcome::NoInterval;
        return r;
    }
    // The returns above keep zero and negative divisors out. From a stored total of 100 over 10
    // samples, a report of 160 over 13 gives 60 / 3 = 20.
    r.subAv = intDiv(r.subTot, r.subSmpl);
    caption(LiveLabel::SubAv, "SubAv = ", r.subAv);
    r.outcome = AveragingOutcome::Interval;
    return r;
}

} // namespace corvane
