/*
 * Runs the reading of each queued log on a pool's workers and passes the pool's answers back to
 * the recall pass. A worker first tells how the open went, then feeds lines into a piece builder
 * and hands over each piece as it becomes ready. Reading stops after the last piece, or as soon as
 * the pool refuses one or reports the file cancelled.
 */
#include "recall/LogReadAhead.h"

#include <algorithm>

namespace corvane {

namespace {
// A name of its own, sharing no text with the other thread's strings: the text's last
// owner frees it, on whichever thread that is.
QString ownCopy(const QString& name) { return QString(name.constData(), name.size()); }
} // namespace

LogReadAhead::LogReadAhead(std::function<void()> wake, int workers, std::size_t filesAhead, std::size_t piecesPerFile)
    : m_pool([] { return std::make_unique<FileReader>(); }, std::move(wake), workers,
             Pool::Pace{std::max(1, workers), filesAhead, piecesPerFile})
{
}

// One core gives 2 workers, four give 3, and sixteen are clamped to 9 and give 8.
int LogReadAhead::workersFor(unsigned cores) { return int(std::clamp<unsigned>(cores, 3, 9)) - 1; }

void LogReadAhead::setPace(const Pace& pace)
{
    m_pool.setPace(Pool::Pace{pace.filesAtOnce, pace.filesAhead, pace.piecesPerFile});
}

void LogReadAhead::enqueue(const QString& name, std::shared_ptr<const FoldSettings> settings, std::size_t skipLines)
{
    File file;
    file.name = ownCopy(name);
    file.skipLines = skipLines;
    // Settings without a layer are dropped, so such a file is read with its lines kept as fields.
    if (settings && settings->layer)
        file.settings = std::move(settings);
    m_pool.enqueue(std::move(file));
}

std::optional<QString> LogReadAhead::headName() const
{
    return m_pool.atHead([](const File& file) { return ownCopy(file.name); });
}

std::optional<QString> LogReadAhead::lastName() const
{
    return m_pool.atLast([](const File& file) { return ownCopy(file.name); });
}

std::optional<LogReadAhead::Opening> LogReadAhead::opening()
{
    return m_pool.awaitAtHead([](const File& file) { return file.opening; });
}

template <class Feed>
void LogReadAhead::FileReader::read(Feed& feed)
{
    const File& file = feed.job();
    LogLineSource source(file.skipLines);
    const LogFileLines::Opened opened = source.open(file.name);
    const Opening opening{opened, source.errorNumber()};
    // Told even when the open failed: a missing file hands over no piece, so its opening is all
    // the pass learns of it.
    if (!feed.tell([&](File& told) { told.opening = opening; }) || opened != LogFileLines::Opened::Ok)
        return;

    LogPieceBuilder pieces(file.settings, m_layer);
    pieces.begin(feed.sparePiece());
    for (;;) {
        const char* begin = nullptr;
        const char* end = nullptr;
        switch (source.next(begin, end)) {
        case LogLineSource::Next::Line:
            pieces.addLine(begin, end);
            break;
        case LogLineSource::Next::PassedOver:
            pieces.addPassedOver();
            break;
        case LogLineSource::Next::Pending:
            // A Pending block adds no line, so the piece doesn't become ready and handOver isn't
            // reached; without this check the worker would read the whole line first.
            if (feed.cancelled())
                return; // inside an enormous line of a file no longer wanted
            break;
        case LogLineSource::Next::End:
            // Setting an ending makes ready() true, so the last piece goes out however few lines
            // it holds, even none.
            pieces.end(Ending{});
            break;
        case LogLineSource::Next::Failed:
            pieces.end(Ending{true, source.errorNumber()});
            break;
        }
        if (!pieces.ready())
            continue;
        // Asked while the builder still holds the piece, since take() moves it out.
        const bool last = pieces.isLast();
        if (!feed.handOver(pieces.take()) || last)
            return;
        pieces.begin(feed.sparePiece());
    }
}

} // namespace corvane
