#include "recall/RecallTrace.h"

#include <cstdint>

namespace corvane {

namespace {
constexpr double kHighestBiased = 3600;
constexpr double kClipped = 1099; // above full scale is drawn just under the top
} // namespace

std::optional<DrawnRecord> RecallTrace::take(const LogRecord& record, const TraceSettings& settings)
{
    const auto u = std::size_t(record.unit);

    // Differences in 64 bits: a malformed negative total must not overflow them.
    const std::int64_t subTot = std::int64_t(record.total) - m_tables.PrevTotal[u];
    m_tables.PrevTotal[u] = record.total;
    const double subSmpl = double(record.samples) - m_tables.PrevSamples[u];
    m_tables.PrevSamples[u] = record.samples;
    if (subSmpl == 0)
        return std::nullopt;
    // Truncating toward zero; the narrower division is the common case and much cheaper.
    const std::int64_t divisor = std::int64_t(subSmpl);
    const bool narrow = subTot >= INT32_MIN && subTot <= INT32_MAX && divisor >= INT32_MIN && divisor <= INT32_MAX
        && !(subTot == INT32_MIN && divisor == -1);
    const double subAv = narrow ? double(std::int32_t(subTot) / std::int32_t(divisor)) : double(subTot / divisor);

    double v = subAv + settings.biasValue;
    if (v > kHighestBiased || v < 0)
        return std::nullopt;
    v *= settings.multiplyValue;
    if (v > kFullScale)
        v = kClipped;

    const double m = record.minuteOfDay;
    const double y = plotY(v);
    if (m_tables.TraceLastY[u] <= 0)
        m_tables.TraceLastY[u] = y; // the unit's first point starts at its own level

    DrawnRecord drawn;
    drawn.unit = record.unit;
    drawn.displayValue = v;
    drawn.minuteOfDay = m;
    drawn.previousX = m_tables.TraceLastX[u];
    drawn.from = settings.continuous ? QPointF(m_tables.TraceLastX[u], m_tables.TraceLastY[u])
                                     : QPointF(m - 1, m_tables.TraceLastY[u]);
    drawn.to = QPointF(m, y);

    m_tables.TraceLastX[u] = m;
    m_tables.TraceLastY[u] = y;
    return drawn;
}

} // namespace corvane
