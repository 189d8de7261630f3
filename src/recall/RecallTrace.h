#pragma once
// Turns recalled records back into display values and trace segments. Keeps per-unit
// tables of its own, so a recall never disturbs the live display's traces.
#include "core/Calibration.h"
#include "core/MeasurementModel.h"
#include "recall/LogLineReader.h"

#include <QPointF>
#include <cstdint>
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
    Calibration calibration; // its bias and multiplier make the display value
    bool continuous = true;
};

class RecallTrace {
public:
    // Every file starts its traces afresh and differences its first records against zero.
    void startFile() { m_tables.resetUnits(); }

    // The segment a record draws, or nothing when it draws none: no new samples, or a
    // biased average below 0 or above 3600. Moves the unit's cumulative figures either
    // way, and its last point only when something is drawn.
    // Inline: it runs for every record of a pass, millions of them.
    std::optional<DrawnRecord> take(const LogRecord& record, const TraceSettings& settings)
    {
        DrawnRecord drawn;
        if (!take(record, settings, drawn))
            return std::nullopt;
        return drawn;
    }
    // The same, written into `drawn` when something is drawn (true).
    bool take(const LogRecord& record, const TraceSettings& settings, DrawnRecord& drawn)
    {
        const auto u = std::size_t(record.unit);

        // Differences in 64 bits: a malformed negative total must not overflow them.
        const std::int64_t subTot = std::int64_t(record.total) - m_tables.PrevTotal[u];
        m_tables.PrevTotal[u] = record.total;
        const double subSmpl = double(record.samples) - m_tables.PrevSamples[u];
        m_tables.PrevSamples[u] = record.samples;
        if (subSmpl == 0)
            return false;
        // Truncating toward zero; the narrower division is the common case and much cheaper.
        const std::int64_t divisor = std::int64_t(subSmpl);
        const bool narrow = subTot >= INT32_MIN && subTot <= INT32_MAX && divisor >= INT32_MIN
            && divisor <= INT32_MAX && !(subTot == INT32_MIN && divisor == -1);
        const double subAv = narrow ? double(std::int32_t(subTot) / std::int32_t(divisor)) : double(subTot / divisor);

        double v = subAv + settings.calibration.bias;
        if (v > kHighestBiased || v < 0)
            return false;
        v *= settings.calibration.multiplier;
        if (v > kFullScale)
            v = kClipped;

        const double m = record.minuteOfDay;
        const double y = plotY(v);
        if (m_tables.TraceLastY[u] <= 0)
            m_tables.TraceLastY[u] = y; // the unit's first point starts at its own level

        drawn.unit = record.unit;
        drawn.displayValue = v;
        drawn.minuteOfDay = m;
        drawn.previousX = m_tables.TraceLastX[u];
        drawn.from = settings.continuous ? QPointF(m_tables.TraceLastX[u], m_tables.TraceLastY[u])
                                         : QPointF(m - 1, m_tables.TraceLastY[u]);
        drawn.to = QPointF(m, y);

        m_tables.TraceLastX[u] = m;
        m_tables.TraceLastY[u] = y;
        return true;
    }

    const UnitTables& tables() const { return m_tables; }
    // Takes up where another trace, given the same records, left off.
    void setTables(const UnitTables& tables) { m_tables = tables; }

private:
    static constexpr double kHighestBiased = 3600;
    static constexpr double kClipped = 1099; // above full scale is drawn just under the top

    UnitTables m_tables;
};

} // namespace corvane
