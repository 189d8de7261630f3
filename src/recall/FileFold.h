#pragma once
// One log's records taken on a worker thread, as the recall pass would take them, into a
// layer and a list of prices the pass lays down and adds up in order.
//
// A file starts its traces afresh, so its records depend on the files before it only
// through the fields a short line carries over from the line before. Up to the file's
// first record, a line short of fields would need those of the file before: the fold stops
// there for good, and the pass takes the rest of the file itself.
#include "core/MeasurementModel.h"
#include "raster/TraceLayer.h"
#include "recall/FoldSettings.h"
#include "recall/LogLineReader.h"
#include "recall/RecordTaking.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

// What a piece of a file's lines came to, from its first line on.
struct FoldedPiece {
    std::shared_ptr<const FoldSettings> settings; // what the lines were taken with
    std::size_t lines = 0;                          // the piece's first lines folded
    LaidPixels drawn;                               // what the lines drew
    std::vector<std::uint8_t> costUnits;            // the priced records, in order: their units
    std::vector<double> costs;                      // and their costs
    UnitTables tables;                              // the trace tables after the lines
    std::optional<LogLineReader> reader;            // the carried fields after them, once the file set them

    void clear();
};

class FileFold {
public:
    // The layer must have the geometry of settings->layer, and be empty.
    FileFold(std::shared_ptr<const FoldSettings> settings, TraceLayer& layer);

    // Whether the lines so far were all folded.
    bool folding() const { return m_folding; }
    // The piece the lines taken from now on are folded into (its room kept: pieces are
    // handed round again and again, so a pass's prices need no new memory).
    void beginPiece(FoldedPiece& piece);
    // Takes the next line of the file, unless folding has stopped.
    void take(const LineFields& fields);
    // Completes the piece begun with the lines taken since.
    void endPiece();

private:
    std::shared_ptr<const FoldSettings> m_settings;
    TraceLayer& m_layer;
    bool m_folding = true;
    bool m_carrySet = false; // a record of this file has set every carried field
    FoldedPiece* m_piece = nullptr;
    RecordTaking m_taking;
};

} // namespace corvane
