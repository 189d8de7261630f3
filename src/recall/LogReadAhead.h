#pragma once
// Reads and takes apart the daily logs of a recall pass on worker threads, a few files
// ahead of the pass, which takes their lines on the window thread in order: the recall's
// use of the ordered read-ahead pool (OrderedReadAhead; its threads in THREADS.md).
//
// The workers never write: a file is opened as the recall reader opens it (a plain file of
// the working folder, never a pipe or a device), read in bounded blocks, its lines turned
// into their fields (LogLineReader::readFields, which depends on the line alone), and
// handed over in pieces of a bounded number of lines (LogPieces). A file queued with
// settings to draw in a layer is also folded as it is read (FileFold): its records taken,
// drawn and priced under those settings, for the pass to lay down in order. Memory is
// bounded by filesAhead x piecesPerFile pieces and a layer per worker, however many files a
// pass reads and however large they are.
#include "raster/TraceLayer.h"
#include "recall/FoldSettings.h"
#include "recall/LogFileLines.h"
#include "recall/LogPieces.h"
#include "recall/OrderedReadAhead.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class LogReadAhead {
public:
    static constexpr std::size_t kPieceLines = LogPieceBuilder::kPieceLines;
    // A piece folded from its first line keeps no lines, only what they came to: its prices
    // and the pixels its lines left, a list handed over before it could grow past this many.
    static constexpr std::size_t kFoldedPieceLines = LogPieceBuilder::kFoldedPieceLines;
    static constexpr std::size_t kFoldedPiecePixels = LogPieceBuilder::kFoldedPiecePixels;

    using Ending = LogEnding;
    using Piece = LogPiece;
    struct Opening {
        LogFileLines::Opened opened = LogFileLines::Opened::Missing;
        int errorNumber = 0;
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

    // `wake` is called on a worker thread, outside the read-ahead's lock, when the file at
    // the head has something new after opening() or takePiece() found nothing yet; the pass
    // then looks again on its own thread. `workers` threads, at first all reading at once.
    explicit LogReadAhead(std::function<void()> wake, int workers = 3, std::size_t filesAhead = 6,
                          std::size_t piecesPerFile = 4);

    // From now on, at this pace (at most one file a worker at once).
    void setPace(const Pace& pace);

    // Queues a log to be read after those queued before it, and folded under `settings`
    // when they give a layer geometry. The first skipLines lines are passed over, for a file
    // read again from where the pass had got to.
    void enqueue(const QString& name, std::shared_ptr<const FoldSettings> settings = nullptr,
                 std::size_t skipLines = 0);
    // Drops every file queued or being read.
    void clear() { m_pool.clear(); }
    // How many files are queued (the head included), and their names in order.
    std::size_t queued() const { return m_pool.queued(); }
    std::optional<QString> headName() const;
    std::optional<QString> lastName() const;
    // Whether more files may be queued without passing filesAhead.
    bool hasRoom() const { return m_pool.hasRoom(); }

    // The head file's opening, once a worker has tried it.
    std::optional<Opening> opening();
    // The head file's next piece, moved into `piece` (whose old buffers go back to the
    // workers to fill again). False when no piece is ready yet. The last piece carries the
    // file's ending, and may hold no lines.
    bool takePiece(Piece& piece) { return m_pool.takePiece(piece); }
    // The head file is done with (read to its end, missing, or given up).
    void popHead() { m_pool.popHead(); }

private:
    struct File {
        QString name;
        std::shared_ptr<const FoldSettings> settings;
        std::size_t skipLines = 0;
        std::optional<Opening> opening; // told by the worker, under the pool's lock
    };
    // One worker's reading: its layer serves every file it folds.
    class FileReader {
    public:
        template <class Feed>
        void read(Feed& feed);
        void idle() { m_layer.release(); } // idle until the next pass: its picture's worth of memory back

    private:
        TraceLayer m_layer;
    };
    using Pool = OrderedReadAhead<File, Piece, FileReader>;

    Pool m_pool;
};

} // namespace corvane
