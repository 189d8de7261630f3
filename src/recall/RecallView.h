#pragma once
// What a recall pass reads from and writes to the recall window. The window implements
// it; tests implement it with a recorder. A change the user makes while a pass runs applies
// from the next record: the pass asks the unit filter, the trace mode and the cost once a
// slice (the handlers that change them run only between slices) and again whenever
// controlsChangeCount() has moved since it last asked.
#include "core/RuntimeError.h"
#include "raster/TraceLayer.h"
#include "recall/DateSelection.h"

#include <QColor>
#include <QPointF>
#include <QRgb>
#include <QString>

#include <cstdint>
#include <optional>

namespace corvane {

class RecallView {
public:
    virtual ~RecallView() = default;

    // The selected Option1 button and the date boxes Text1(0)..Text1(3).
    virtual DateMode dateMode() const = 0;
    virtual DateBoxes dateBoxes() const = 0;
    // The "All Units" row of List1, and row u (1..15).
    virtual bool allUnitsTicked() const = 0;
    virtual bool unitTicked(int unit) const = 0;
    // The "Continuous Waveform" tick.
    virtual bool continuous() const = 0;
    // The KwHrCost and Currency boxes.
    virtual QString costText() const = 0;
    virtual QString currencyText() const = 0;
    // Moves whenever the answers above (filter, trace mode, cost) may have changed. A view
    // that cannot tell moves it at every call, and so is asked afresh for every record.
    virtual std::uint64_t controlsChangeCount() const { return ++m_callsToChangeCount; }

    // Picture1, the recall trace box.
    virtual void clearTrace() = 0;
    // A line in Picture1's 1440 x 1100 coordinates, in an opaque colour (the pass converts
    // each unit's colour once a slice, not at every line).
    virtual void drawLine(QPointF from, QPointF to, QRgb colour) = 0;
    // A view whose trace box can take lines drawn elsewhere (the real window) tells the
    // geometry to draw them in; the pass then draws on its worker threads and lays down what
    // the lines left. Nothing: every line comes through drawLine.
    virtual std::optional<LayerGeometry> layerGeometry() { return std::nullopt; }
    // What lines drawn in a layer of layerGeometry() left, in the order they were drawn.
    virtual void layDown(const LaidPixels&) {}
    // Caption of Label1(16 + unit), unit 1..16, on the button-face back colour.
    virtual void setLegend(int unit, const QString& caption) = 0;
    // The file line: "File = Mains12-18-2007.txt", "No file found".
    virtual void setFileLine(const QString& text) = 0;
    // The total cost of the pass, "£12.34"; empty while a pass runs.
    virtual void setTotal(const QString& text) = 0;
    // Shows the message window and fills it through WaitResponse (which empties ErrorContext).
    virtual void reportError(const RuntimeError& error) = 0;

private:
    mutable std::uint64_t m_callsToChangeCount = 0;
};

} // namespace corvane
