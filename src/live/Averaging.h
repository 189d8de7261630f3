#pragma once
// Turns two successive cumulative reports of a unit into the interval average, and names
// the information labels to rewrite on the way, in the order they change.
#include "core/MeasurementModel.h"
#include "live/LiveLabel.h"

#include <QString>
#include <cstdint>

namespace corvane {


enum class AveragingOutcome {
    Dropped,     // not logged, not displayed; the next poll pass starts
    NoInterval,  // SubSmpl 0: logged, not displayed, SubAv untouched
    Interval,    // SubSmpl 1 or more: logged, then offered to the display
};

struct AveragedReading {
    AveragingOutcome outcome = AveragingOutcome::Dropped;
    int unit = 0;
    std::int32_t total = 0;
    std::int32_t samples = 0;
    std::int64_t subTot = 0;
    std::int64_t subSmpl = 0;
    std::int64_t subAv = 0; // meaningful for Interval only
    CaptionList<6> captions; // Total, SubTot, Samples, Average, SubSmpl[, SubAv]

    bool logged() const { return outcome != AveragingOutcome::Dropped; }
};

// The averaging steps for one decoded reading of unit 1..15. Updates PrevTotal and
// PrevSamples of the unit as it goes, so a dropped reading with a negative SubSmpl has
// still moved them on. A Samples of 0 (no Average can be formed) is dropped before
// anything changes, as a packet the decoder rejects would be. Without captions (for a view
// that shows none) the figures are the same and captions stays empty.
enum class WithCaptions { Yes, No };
AveragedReading averageReading(UnitTables& tables, int unit, std::int32_t total, std::int32_t samples,
                               WithCaptions with = WithCaptions::Yes);

} // namespace corvane
