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
      m_piecesPerFile(std::max<std::size_t>(1, piecesPerFile))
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
            file->cancelled = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void LogReadAhead::enqueue(const QString& name)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto file = std::make_shared<File>();
        file->name = ownCopy(name);
        m_files.push_back(std::move(file));
    }
    m_changed.notify_all();
}

void LogReadAhead::clear()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (const auto& file : m_files)
            file->cancelled = true;
        m_files.clear();
    }
    m_changed.notify_all();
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

bool LogReadAhead::takePiece(std::vector<LineFields>& lines, std::optional<Ending>& ending)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_files.empty())
            return false;
        File& head = *m_files.front();
        head.headWaiting = head.pieces.empty();
        if (head.pieces.empty())
            return false;
        Piece& piece = head.pieces.front();
        lines.swap(piece.lines);
        ending = piece.ending;
        piece.lines.clear();
        m_spare.push_back(std::move(piece.lines));
        head.pieces.pop_front();
    }
    m_changed.notify_all(); // the file has room for another piece
    return true;
}

void LogReadAhead::popHead()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_files.empty())
            return;
        m_files.front()->cancelled = true;
        m_files.pop_front();
    }
    m_changed.notify_all(); // a file further ahead may now be read
}

void LogReadAhead::wakeIfWaited(File& file)
{
    if (file.headWaiting && !m_files.empty() && m_files.front().get() == &file) {
        file.headWaiting = false;
        m_wake();
    }
}

std::vector<LineFields> LogReadAhead::spareLines()
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<LineFields> lines;
    if (!m_spare.empty()) {
        lines = std::move(m_spare.back());
        m_spare.pop_back();
    }
    lines.clear();
    lines.reserve(kPieceLines);
    return lines;
}

void LogReadAhead::work()
{
    for (;;) {
        std::shared_ptr<File> file;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            m_changed.wait(hold, [&] {
                if (m_stopping)
                    return true;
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
        }
        readFile(file);
    }
}

void LogReadAhead::readFile(const std::shared_ptr<File>& file)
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

    Piece piece;
    piece.lines = spareLines();
    LineFields passedOver;
    passedOver.count = LogLineReader::kTooManyFields; // read as no record, carrying nothing
    for (;;) {
        const char* begin = nullptr;
        const char* end = nullptr;
        switch (lines.nextLine(begin, end)) {
        case LogFileLines::Next::Line:
            piece.lines.push_back(LogLineReader::readFields(begin, end, LogFileLines::kReadableAfterLine));
            break;
        case LogFileLines::Next::LongLine:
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
        if (last || piece.lines.size() >= kPieceLines) {
            if (!handOver(file, std::move(piece)) || last)
                return;
            piece = Piece{};
            piece.lines = spareLines();
        }
    }
}

bool LogReadAhead::handOver(const std::shared_ptr<File>& file, Piece&& piece)
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [&] { return file->cancelled || m_stopping || file->pieces.size() < m_piecesPerFile; });
    if (file->cancelled || m_stopping)
        return false;
    file->pieces.push_back(std::move(piece));
    wakeIfWaited(*file);
    return true;
}

} // namespace corvane
