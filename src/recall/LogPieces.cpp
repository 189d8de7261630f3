/*
 * Fills one piece at a time for a file, either folding its lines or keeping their fields. Each
 * piece goes through begin, its lines and take, with end called before the last take.
 */
#include "recall/LogPieces.h"

#include "logfile/LogName.h"

namespace corvane {

LogFileLines::Opened LogLineSource::open(const QString& name)
{
    return isUsableLogName(name) ? m_lines.open(name) : LogFileLines::Opened::Missing;
}

LogPieceBuilder::LogPieceBuilder(std::shared_ptr<const FoldSettings> settings, TraceLayer& layer) : m_layer(layer)
{
    if (settings && settings->layer) {
        // The geometry is read here because the next statement moves the settings into the fold.
        m_layer.setGeometry(*settings->layer);
        m_fold.emplace(std::move(settings), m_layer);
    }
}

void LogPieceBuilder::begin(LogPiece&& piece)
{
    m_piece = std::move(piece);
    m_piece.lines.clear(); // its room kept: the pieces of a pass are much alike
    m_piece.folded = false;
    m_piece.fold.clear();
    m_piece.ending.reset();
    m_pieceLines = 0;
    m_foldedFromStart = folding();
    if (m_foldedFromStart)
        m_fold->beginPiece(m_piece.fold);
    else
        keepLines();
}

void LogPieceBuilder::end(const LogEnding& ending) { m_piece.ending = ending; }

LogPiece LogPieceBuilder::take()
{
    // Not folding(): the fold may have stopped partway through the piece, and the lines it did
    // take still need closing.
    if (m_foldedFromStart) {
        m_piece.folded = true;
        m_fold->endPiece();
    }
    return std::move(m_piece);
}

} // namespace corvane
