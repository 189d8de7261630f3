#include "recall/LogReadAhead.h"

#include "logfile/LogName.h"

#include <algorithm>

namespace corvane {

namespace {
// A name of its own, sharing no text with the other thread's strings: the text's last
// owner frees it, on whichever thread that is.
QString ownCopy(const QString& name) { return QString(name.constData(), name.size()); }
} // namespace

LogReadAhead::LogReadAhead(std::function<void()> wake, int workers, std::size_t filesAhead, std::size_t piecesPerFile)
    : m_wake(std::move(wake)), m_filesAhead(std::max<std::size_t>(1, filesAhead)),
      m_piecesPerFile(std::max<std::size_t>(1, piecesPerFile)), m_filesAtOnce(std::max(1, workers))
{
    for (int i = 0; i < std::max(1, workers); ++i)
        m_workers.emplace_back([this] { work(); });
}

LogReadAhead::~LogReadAhead()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
        for (const auto& file : m_files)
            cancel(*file);
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

int LogReadAhead::workersFor(unsigned cores) { return int(std::clamp<unsigned>(cores, 3, 9)) - 1; }

void LogReadAhead::setPace(const Pace& pace)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const int atOnce = std::clamp(pace.filesAtOnce, 1, int(m_workers.size()));
        const std::size_t ahead = std::max<std::size_t>(1, pace.filesAhead);
        const std::size_t pieces = std::max<std::size_t>(1, pace.piecesPerFile);
        if (atOnce == m_filesAtOnce && ahead == m_filesAhead && pieces == m_piecesPerFile)
            return; // the pass sets it at every file; only a change wakes anybody
        m_filesAtOnce = atOnce;
        m_filesAhead = ahead;
        m_piecesPerFile = pieces;
        for (const auto& file : m_files)
            file->room.notify_all(); // there may be room for more pieces now
    }
    m_changed.notify_all();
}

bool LogReadAhead::hasRoom() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_files.size() < m_filesAhead;
}

void LogReadAhead::enqueue(const QString& name, std::shared_ptr<const FoldSettings> settings, std::size_t skipLines)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto file = std::make_shared<File>();
        file->name = ownCopy(name);
        file->skipLines = skipLines;
        if (settings && settings->layer)
            file->settings = std::move(settings);
        m_files.push_back(std::move(file));
    }
    m_changed.notify_one(); // a file to read, for one worker
}

void LogReadAhead::clear()
{
    std::vector<Piece> spare;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (const auto& file : m_files)
            cancel(*file);
        m_files.clear();
        spare.swap(m_spare); // freed outside the lock
    }
}

void LogReadAhead::cancel(File& file)
{
    file.cancelled = true;
    file.room.notify_all(); // its worker, waiting to hand a piece over, gives up
}

std::size_t LogReadAhead::queued() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_files.size();
}

std::optional<QString> LogReadAhead::headName() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_files.empty())
        return std::nullopt;
    return ownCopy(m_files.front()->name);
}

std::optional<QString> LogReadAhead::lastName() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_files.empty())
        return std::nullopt;
    return ownCopy(m_files.back()->name);
}

std::optional<LogReadAhead::Opening> LogReadAhead::opening()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_files.empty())
        return std::nullopt;
    File& head = *m_files.front();
    head.headWaiting = !head.opening;
    return head.opening;
}

bool LogReadAhead::takePiece(Piece& taken)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_files.empty())
            return false;
        File& head = *m_files.front();
        head.headWaiting = head.pieces.empty();
        if (head.pieces.empty())
            return false;
        // What the pass held goes back to the workers, its buffers kept for the next pieces.
        Piece held = std::move(taken);
        taken = std::move(head.pieces.front());
        head.pieces.pop_front();
        m_spare.push_back(std::move(held));
        // Only the file's own worker waits for its room: waking every worker at every piece
        // would cost the pass more than its records.
        head.room.notify_one();
    }
    return true;
}

void LogReadAhead::popHead()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_files.empty())
            return;
        cancel(*m_files.front());
        m_files.pop_front();
    }
    m_changed.notify_one(); // a file further ahead may now be read
}

void LogReadAhead::wakeIfWaited(File& file)
{
    if (file.headWaiting && !m_files.empty() && m_files.front().get() == &file) {
        file.headWaiting = false;
        m_wake();
    }
}

LogReadAhead::Piece LogReadAhead::sparePiece()
{
    std::lock_guard<std::mutex> hold(m_lock);
    Piece piece;
    if (!m_spare.empty()) {
        piece = std::move(m_spare.back());
        m_spare.pop_back();
    }
    piece.lines.clear(); // its room kept: the pieces of a pass are much alike
    piece.folded = false;
    piece.fold.clear();
    piece.ending.reset();
    return piece;
}

void LogReadAhead::work()
{
    TraceLayer layer; // this worker's, for every file it folds
    for (;;) {
        std::shared_ptr<File> file;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            m_changed.wait(hold, [&] {
                if (m_stopping)
                    return true;
                if (m_reading >= m_filesAtOnce)
                    return false;
                const std::size_t ahead = std::min(m_files.size(), m_filesAhead);
                for (std::size_t i = 0; i < ahead; ++i)
                    if (!m_files[i]->claimed) {
                        file = m_files[i];
                        return true;
                    }
                return false;
            });
            if (m_stopping)
                return;
            file->claimed = true;
            ++m_reading;
        }
        readFile(file, layer);
        bool more = false;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            --m_reading;
            const std::size_t ahead = std::min(m_files.size(), m_filesAhead);
            for (std::size_t i = 0; i < ahead && !more; ++i)
                more = !m_files[i]->claimed;
        }
        m_changed.notify_one(); // another worker may read now
        if (!more)
            layer.release(); // idle until the next pass: its picture's worth of memory back
    }
}

void LogReadAhead::readFile(const std::shared_ptr<File>& file, TraceLayer& layer)
{
    LogFileLines lines;
    // A date box holding a path or a character no file name may hold names no log.
    const LogFileLines::Opened opened = isUsableLogName(file->name) ? lines.open(file->name) : LogFileLines::Opened::Missing;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (file->cancelled)
            return;
        file->opening = Opening{opened, lines.errorNumber()};
        wakeIfWaited(*file);
    }
    if (opened != LogFileLines::Opened::Ok)
        return;

    std::optional<FileFold> fold;
    if (file->settings) {
        layer.setGeometry(*file->settings->layer);
        fold.emplace(file->settings, layer);
    }
    Piece piece = sparePiece();
    bool foldedFromStart = fold.has_value(); // the fold is still on at the piece's first line
    if (!fold)
        piece.lines.reserve(kPieceLines); // room once, kept as the piece goes round
    if (fold)
        fold->beginPiece(piece.fold);
    std::size_t skip = file->skipLines;
    std::size_t pieceLines = 0; // lines of the piece, folded or kept
    LineFields passedOver;
    passedOver.count = LogLineReader::kTooManyFields; // read as no record, carrying nothing
    for (;;) {
        const char* begin = nullptr;
        const char* end = nullptr;
        switch (lines.nextLine(begin, end)) {
        case LogFileLines::Next::Line:
            if (skip) {
                --skip;
                break;
            }
            ++pieceLines;
            if (fold && fold->folding()) {
                LineFields fields;
                LogLineReader::readFields(begin, end, LogFileLines::kReadableAfterLine, fields);
                fold->take(fields);
                if (!fold->folding()) {
                    piece.lines.reserve(kPieceLines); // the rest of the file is kept
                    piece.lines.push_back(fields);    // the first line the fold could not take
                }
                break;
            }
            // Read straight into its place: a record handed back by value and copied costs
            // more than reading it.
            piece.lines.emplace_back();
            LogLineReader::readFields(begin, end, LogFileLines::kReadableAfterLine, piece.lines.back());
            break;
        case LogFileLines::Next::LongLine:
            if (skip) {
                --skip;
                break;
            }
            ++pieceLines;
            if (fold && fold->folding())
                fold->take(passedOver); // passes over it, as the pass would
            else
                piece.lines.push_back(passedOver); // no record is that long
            break;
        case LogFileLines::Next::Pending:
            if (file->cancelled)
                return; // inside an enormous line of a file no longer wanted
            break;
        case LogFileLines::Next::End:
            piece.ending = Ending{};
            break;
        case LogFileLines::Next::Failed:
            piece.ending = Ending{true, lines.errorNumber()};
            break;
        }
        const bool last = piece.ending.has_value();
        // Folded lines are not kept, so a folded piece may hold more of them.
        const bool folding = fold && fold->folding();
        const std::size_t limit = folding ? kFoldedPieceLines : kPieceLines;
        if (last || pieceLines >= limit || (folding && layer.pixelsWritten() >= kFoldedPiecePixels)) {
            if (foldedFromStart) {
                piece.folded = true;
                fold->endPiece();
                foldedFromStart = fold->folding();
            }
            if (!handOver(file, std::move(piece)) || last)
                return;
            piece = sparePiece();
            pieceLines = 0;
            if (!foldedFromStart)
                piece.lines.reserve(kPieceLines);
            if (foldedFromStart)
                fold->beginPiece(piece.fold);
        }
    }
}

bool LogReadAhead::handOver(const std::shared_ptr<File>& file, Piece&& piece)
{
    std::unique_lock<std::mutex> hold(m_lock);
    file->room.wait(hold, [&] { return file->cancelled || m_stopping || file->pieces.size() < m_piecesPerFile; });
    if (file->cancelled || m_stopping)
        return false;
    file->pieces.push_back(std::move(piece));
    wakeIfWaited(*file);
    return true;
}

} // namespace corvane
