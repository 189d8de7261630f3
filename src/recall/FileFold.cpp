/*
 * Folds one file's lines into pieces, each opened by beginPiece(), filled by take() and closed by
 * endPiece(). The record-taking state and the stop carry over from piece to piece, while the layer
 * is emptied into each one. The piece is held by pointer, so it must live until endPiece().
 */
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
    m_taking.startFile();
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
    // The stop comes before the line is counted, so the piece's line count ends at the last line
    // folded.
    if (fields.count != LogLineReader::kTooManyFields && fields.count < 5 && !m_carrySet) {
        m_folding = false; // the line needs fields of the file before
        return;
    }
    ++m_piece->lines;
    const TakenRecord taken = m_taking.take(fields, m_settings->taking);
    if (taken.outcome == TakenRecord::Outcome::NoRecord)
        return;
    m_carrySet = true; // a record sets all four carried fields
    if (!taken.isDrawn())
        return;
    const DrawnRecord& drawn = taken.drawn;
    m_layer.drawLine(drawn.from, drawn.to, drawn.unit); // in unitRgb[unit]
    if (const auto& interval = taken.price.interval) {
        // Pushed in pairs: the same index in both lists means the same record.
        m_piece->costUnits.push_back(std::uint8_t(drawn.unit));
        m_piece->costs.push_back(interval->cost);
    }
}

void FileFold::endPiece()
{
    if (!m_piece)
        return;
    m_layer.take(m_piece->drawn, m_settings->unitRgb);
    m_piece->tables = m_taking.trace().tables();
    if (m_carrySet)
        m_piece->reader = m_taking.reader();
    else
        m_piece->reader.reset();
    m_piece = nullptr;
}

} // namespace corvane
