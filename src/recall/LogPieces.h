#pragma once
// The two halves of reading one log ahead of a recall pass, on a worker thread: the lines
// of the file from where the pass wants them (LogLineSource), and the pieces they are handed
// over in (LogPieceBuilder), folded under the file's settings while the fold can take them
// (FileFold), kept as fields for the pass to take after that.
#include "raster/TraceLayer.h"
#include "recall/FileFold.h"
#include "recall/FoldSettings.h"
#include "recall/LogFileLines.h"
#include "recall/LogLineReader.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

// How a file ended, told with its last piece.
struct LogEnding {
    bool failed = false; // a read failed after the lines handed over
    int errorNumber = 0;
};

struct LogPiece {
    // The lines not folded: all of them, or those after the folded ones.
    std::vector<LineFields> lines;
    bool folded = false; // the piece's first fold.lines lines were folded, into `fold`
    FoldedPiece fold;
    std::optional<LogEnding> ending; // set with the file's last piece
};

// A log's lines after the first skipLines, for a file read again from where the pass got to.
class LogLineSource {
public:
    enum class Next {
        Line,       // a line, in begin..end
        PassedOver, // a line longer than any record, without its bytes
        Pending,    // a block of a long line read past: look whether the file is still wanted
        End,
        Failed,
    };

    explicit LogLineSource(std::size_t skipLines) : m_skip(skipLines) {}

    // A name that holds a path or a character no file name may hold names no log: Missing.
    LogFileLines::Opened open(const QString& name);
    Next next(const char*& begin, const char*& end);
    int errorNumber() const { return m_lines.errorNumber(); }

private:
    LogFileLines m_lines;
    std::size_t m_skip;
};

// The pieces of one file, filled line by line. A file with fold settings is folded from its
// first line for as long as the fold can take its lines; a folded piece keeps no lines, so it
// may hold more of them, until its pixels would grow past a bound.
class LogPieceBuilder {
public:
    static constexpr std::size_t kPieceLines = 8192;
    static constexpr std::size_t kFoldedPieceLines = 65536;
    static constexpr std::size_t kFoldedPiecePixels = std::size_t(1) << 18;

    // The layer must be this worker's; it is set to the settings' geometry when they fold.
    LogPieceBuilder(std::shared_ptr<const FoldSettings> settings, TraceLayer& layer);

    // Starts the next piece in `piece`, whose buffers are kept.
    void begin(LogPiece&& piece);
    void addLine(const char* begin, const char* end);
    void addPassedOver();
    void end(const LogEnding& ending);
    // The piece is full, or the file has ended: take() it.
    bool ready() const;
    bool isLast() const { return m_piece.ending.has_value(); }
    LogPiece take();

private:
    bool folding() const { return m_fold && m_fold->folding(); }
    void keepLines() { m_piece.lines.reserve(kPieceLines); } // room once, kept as the piece goes round

    TraceLayer& m_layer;
    std::optional<FileFold> m_fold;
    LogPiece m_piece;
    bool m_foldedFromStart = false; // the fold was on at the piece's first line
    std::size_t m_pieceLines = 0;   // lines of the piece, folded or kept
};

// The per-line parts, inline: a pass reads millions of lines.

// Read as no record, carrying nothing: what a line longer than any record comes to.
inline LineFields passedOverLine()
{
    LineFields fields;
    fields.count = LogLineReader::kTooManyFields;
    return fields;
}

inline LogLineSource::Next LogLineSource::next(const char*& begin, const char*& end)
{
    for (;;) {
        switch (m_lines.nextLine(begin, end)) {
        case LogFileLines::Next::Line:
            if (m_skip) {
                --m_skip;
                continue;
            }
            return Next::Line;
        case LogFileLines::Next::LongLine:
            if (m_skip) {
                --m_skip;
                continue;
            }
            return Next::PassedOver;
        case LogFileLines::Next::Pending:
            return Next::Pending;
        case LogFileLines::Next::End:
            return Next::End;
        case LogFileLines::Next::Failed:
            return Next::Failed;
        }
    }
}

inline void LogPieceBuilder::addLine(const char* begin, const char* end)
{
    ++m_pieceLines;
    if (folding()) {
        LineFields fields;
        LogLineReader::readFields(begin, end, LogFileLines::kReadableAfterLine, fields);
        m_fold->take(fields);
        if (!m_fold->folding()) {
            keepLines();                   // the rest of the file is kept
            m_piece.lines.push_back(fields); // the first line the fold could not take
        }
        return;
    }
    // Read straight into its place: a record handed back by value and copied costs more
    // than reading it.
    m_piece.lines.emplace_back();
    LogLineReader::readFields(begin, end, LogFileLines::kReadableAfterLine, m_piece.lines.back());
}

inline void LogPieceBuilder::addPassedOver()
{
    ++m_pieceLines;
    if (folding())
        m_fold->take(passedOverLine()); // passes over it, as the pass would
    else
        m_piece.lines.push_back(passedOverLine()); // no record is that long
}

inline bool LogPieceBuilder::ready() const
{
    if (isLast())
        return true;
    if (!folding())
        return m_pieceLines >= kPieceLines;
    return m_pieceLines >= kFoldedPieceLines || m_layer.pixelsWritten() >= kFoldedPiecePixels;
}

} // namespace corvane
