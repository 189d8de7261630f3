#pragma once
// Reads and takes apart the daily logs of a recall pass on worker threads, a few files
// ahead of the pass, which takes their lines on the window thread in order.
//
// The workers never write: a file is opened as the recall reader opens it (a plain file of
// the working folder, never a pipe or a device), read in bounded blocks, its lines turned
// into their fields (LogLineReader::readFields, which depends on the line alone), and
// handed over in pieces of a bounded number of lines. A file queued with settings to draw
// in a layer is also folded as it is read (FileFold): its records taken, drawn and priced
// under those settings, for the pass to lay down in order. Memory is bounded by
// filesAhead x piecesPerFile pieces and a layer per worker, however many files a pass reads
// and however large they are.
#include "raster/TraceLayer.h"
#include "recall/FileFold.h"
#include "recall/LogFileLines.h"
#include "recall/LogLineReader.h"
#include "recall/FoldSettings.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace corvane {

class LogReadAhead {
public:
    static constexpr std::size_t kPieceLines = 8192;
    // A piece folded from its first line keeps no lines, only what they came to: its prices
    // and the pixels its lines left, a list handed over before it could grow past this many.
    static constexpr std::size_t kFoldedPieceLines = 65536;
    static constexpr std::size_t kFoldedPiecePixels = std::size_t(1) << 18;

    // How a file ended, told with its last piece.
    struct Ending {
        bool failed = false; // a read failed after the lines handed over
        int errorNumber = 0;
    };
    struct Opening {
        LogFileLines::Opened opened = LogFileLines::Opened::Missing;
        int errorNumber = 0;
    };
    struct Piece {
        // The lines not folded: all of them, or those after the folded ones.
        std::vector<LineFields> lines;
        bool folded = false; // the piece's first fold.lines lines were folded, into `fold`
        FoldedPiece fold;
        std::optional<Ending> ending; // set with the file's last piece
    };

    // Workers for a machine with this many cores: all but one, two to eight.
    static int workersFor(unsigned cores);

    // How hard the read-ahead works: how many files it reads at once, how many it may have
    // queued (the head included), and how many pieces of a file it holds for the pass.
    struct Pace {
        int filesAtOnce;
        std::size_t filesAhead;
        std::size_t piecesPerFile;
    };

    // `wake` is called on a worker thread when the file at the head has something new after
    // opening() or takePiece() found nothing yet; the pass then looks again on its own thread.
    // `workers` threads, at first all reading at once.
    explicit LogReadAhead(std::function<void()> wake, int workers = 3, std::size_t filesAhead = 6,
                          std::size_t piecesPerFile = 4);
    ~LogReadAhead();
    LogReadAhead(const LogReadAhead&) = delete;
    LogReadAhead& operator=(const LogReadAhead&) = delete;

    // From now on, at this pace (at most one file a worker at once).
    void setPace(const Pace& pace);

    // Queues a log to be read after those queued before it, and folded under `settings`
    // when they give a layer geometry. The first skipLines lines are passed over, for a file
    // read again from where the pass had got to.
    void enqueue(const QString& name, std::shared_ptr<const FoldSettings> settings = nullptr,
                 std::size_t skipLines = 0);
    // Drops every file queued or being read.
    void clear();
    // How many files are queued (the head included), and their names in order.
    std::size_t queued() const;
    std::optional<QString> headName() const;
    std::optional<QString> lastName() const;
    // Whether more files may be queued without passing filesAhead.
    bool hasRoom() const;

    // The head file's opening, once a worker has tried it.
    std::optional<Opening> opening();
    // The head file's next piece, moved into `piece` (whose old buffers go back to the
    // workers to fill again). False when no piece is ready yet. The last piece carries the
    // file's ending, and may hold no lines.
    bool takePiece(Piece& piece);
    // The head file is done with (read to its end, missing, or given up).
    void popHead();

private:
    struct File {
        QString name;
        std::shared_ptr<const FoldSettings> settings;
        std::size_t skipLines = 0;
        bool claimed = false;
        std::atomic<bool> cancelled{false};
        std::optional<Opening> opening;
        std::deque<Piece> pieces;
        bool headWaiting = false; // the pass found nothing and waits for `wake`
        std::condition_variable room; // a piece was taken, or the file was given up
    };

    void work();
    void readFile(const std::shared_ptr<File>& file, TraceLayer& layer);
    // Hands a piece over, waiting while the file already holds piecesPerFile of them.
    bool handOver(const std::shared_ptr<File>& file, Piece&& piece);
    Piece sparePiece();
    // Under the lock: wakes the pass when it waits for this file.
    void wakeIfWaited(File& file);
    // Under the lock: the file is no longer wanted.
    void cancel(File& file);

    std::function<void()> m_wake;
    std::size_t m_filesAhead;
    std::size_t m_piecesPerFile;
    int m_filesAtOnce;
    int m_reading = 0; // files being read by a worker
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<File>> m_files;
    std::vector<Piece> m_spare;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

} // namespace corvane
