#pragma once
// What a recall pass takes its records with, as the window's controls and the module stand:
// the record settings, the unit colours, and the geometry of the layer the records are drawn
// in when workers take them (FileFold). The pass takes records on the window thread; for a
// window that can lay down lines drawn elsewhere, workers take the records of the files
// ahead under the settings in force when the files were queued, and the pass lays down what
// they made while those settings are still the ones in force.
#include "raster/TraceLayer.h"
#include "recall/RecordTaking.h"

#include <QRgb>

#include <array>
#include <optional>

namespace corvane {

struct FoldSettings {
    RecordSettings taking;
    std::array<QRgb, 16> unitRgb{};     // the units' trace colours
    std::optional<LayerGeometry> layer; // nothing: lines are drawn through the view, one by one

    // Alike to the bit: a fold under settings that merely compare equal is no fold under these.
    bool operator==(const FoldSettings& other) const;
    bool operator!=(const FoldSettings& other) const { return !(*this == other); }
};

} // namespace corvane
