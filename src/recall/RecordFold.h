#pragma once
// How a recall pass takes a record, and what it takes it with. The pass takes records on
// the window thread; for a window that can lay down lines drawn elsewhere, workers take the
// records of the files ahead the same way (FileFold), and the pass lays down what they made
// while the settings they took them with are still those in force.
#include "core/TraceLayer.h"
#include "recall/LogLineReader.h"
#include "recall/RecallTrace.h"

#include <QRgb>

#include <array>
#include <optional>

namespace corvane {

// The unit filter, the trace mode and calibration (its voltage prices the energy), the unit colours, the price, and the
// geometry lines are drawn in when they are drawn on workers, as they stood when read.
struct FoldSettings {
    bool allUnits = true;
    std::array<bool, 16> unitTicked{}; // rows 1..15 of the unit list; 0 unused
    std::array<QRgb, 16> unitRgb{};    // the units' trace colours
    TraceSettings trace;
    double kwHrCost = 0;
    std::optional<LayerGeometry> layer; // nothing: lines are drawn through the view, one by one

    // Alike to the bit: a fold under settings that merely compare equal is no fold under these.
    bool operator==(const FoldSettings& other) const;
    bool operator!=(const FoldSettings& other) const { return !(*this == other); }
};

// A record through the unit filter and the trace: the segment it draws, or nothing. A record
// the filter passes over empties the fields carried to the next line.
// Inline: it runs for every record of a pass.
inline std::optional<DrawnRecord> traceRecord(const LogRecord& record, const FoldSettings& settings,
                                              LogLineReader& reader, RecallTrace& trace)
{
    const auto unit = std::size_t(record.unit);
    if (!settings.allUnits && !(unit < settings.unitTicked.size() && settings.unitTicked[unit])) {
        reader.emptyFields();
        return std::nullopt;
    }
    return trace.take(record, settings.trace);
}

} // namespace corvane
