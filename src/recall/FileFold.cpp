#include "recall/FileFold.h"

namespace corvane {

void FoldedPiece::clear()
{
    settings.reset();
    lines = 0;
    drawn.clear();
    costUnits.clear();
    costs.clear();
    reader.reset();
}

FileFold::FileFold(std::shared_ptr<const FoldSettings> settings, TraceLayer& layer)
    : m_settings(std::move(settings)), m_layer(layer)
{
    m_trace.startFile();
}

void FileFold::take(const LineFields& fields)
{
    if (!m_folding)
        return;
    if (fields.count != LogLineReader::kTooManyFields && fields.count < 5 && !m_carrySet) {
        m_folding = false; // the line needs fields of the file before
        return;
    }
    ++m_lines;
    const auto record = m_reader.take(fields);
    if (!record)
        return;
    m_carrySet = true; // a record sets all four carried fields
    const FoldSettings& settings = *m_settings;
    const auto drawn = traceRecord(*record, settings, m_reader, m_trace);
    if (!drawn)
        return;
    m_layer.drawLine(drawn->from, drawn->to, settings.unitRgb[std::size_t(drawn->unit)]);
    if (const auto value = m_energy.record(drawn->displayValue, drawn->minuteOfDay, drawn->previousX,
                                           settings.voltsRms, settings.kwHrCost)) {
        m_costUnits.push_back(std::uint8_t(drawn->unit));
        m_costs.push_back(value->cost);
    }
}

void FileFold::endPiece(FoldedPiece& out)
{
    out.settings = m_settings;
    out.lines = m_lines;
    m_lines = 0;
    m_layer.take(out.drawn);
    out.costUnits.swap(m_costUnits);
    out.costs.swap(m_costs);
    m_costUnits.clear();
    m_costs.clear();
    out.tables = m_trace.tables();
    if (m_carrySet)
        out.reader = m_reader;
    else
        out.reader.reset();
}

} // namespace corvane
