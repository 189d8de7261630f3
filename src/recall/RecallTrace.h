#pragma once
// Turns recalled records back into display values and trace segments. Keeps per-unit
// tables of its own, so a recall never disturbs the live display's traces.
#include "core/MeasurementModel.h"
#include "recall/LogLineReader.h"

#include <QPointF>
#include <optional>

namespace corvane {

struct DrawnRecord {
    int unit = 0;
    double displayValue = 0;
    double minuteOfDay = 0;
    double previousX = 0; // the unit's last x before this record, for the energy since then
    QPointF from;
    QPointF to;
};

struct TraceSettings {
    double biasValue = -410;
    double multiplyValue = 1;
    bool continuous = true;
};

class RecallTrace {
public:
    // Every file starts its traces afresh and differences its first records against zero.
    void startFile() { m_tables.resetUnits(); }

    // The segment a record draws, or nothing when it draws none: no new samples, or a
    // biased average below 0 or above 3600. Moves the unit's cumulative figures either
    // way, and its last point only when something is drawn.
    std::optional<DrawnRecord> take(const LogRecord& record, const TraceSettings& settings);

    const UnitTables& tables() const { return m_tables; }

private:
    UnitTables m_tables;
};

} // namespace corvane
