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

void FileFold::beginPiece(FoldedPiece& piece)
{
    piece.clear();
    piece.settings = m_settings;
    m_piece = &piece;
}

void FileFold::take(const LineFields& fields)
{
    if (!m_folding || !m_piece)
        return;
    if (fields.count != LogLineReader::kTooManyFields && fields.count < 5 && !m_carrySet) {
        m_folding = false; // the line needs fields of the file before
        return;
    }
    ++m_piece->lines;
    const auto record = m_reader.take(fields);
    if (!record)
        return;
    m_carrySet = true; // a record sets all four carried fields
    const FoldSettings& settings = *m_settings;
    const auto drawn = traceRecord(*record, settings, m_reader, m_trace);
    if (!drawn)
        return;
    m_layer.drawLine(drawn->from, drawn->to, drawn->unit); // in unitRgb[unit]
    if (const auto value = m_energy.record(drawn->displayValue, drawn->minuteOfDay, drawn->previousX,
                                           settings.trace.calibration.volts, settings.kwHrCost)) {
        m_piece->costUnits.push_back(std::uint8_t(drawn->unit));
        m_piece->costs.push_back(value->cost);
    }
}

void FileFold::endPiece()
{
    if (!m_piece)
        return;
    m_layer.take(m_piece->drawn, m_settings->unitRgb);
    m_piece->tables = m_trace.tables();
    if (m_carrySet)
        m_piece->reader = m_reader;
    else
        m_piece->reader.reset();
    m_piece = nullptr;
}

} // namespace corvane
