#pragma once
// The recall window's Recall: reads the logs the date mode chooses, draws their records
// and totals their cost. Runs from the event loop in short slices, so the windows stay
// responsive however many days are read and nothing spins a nested event loop. The logs
// are read and taken apart a few files ahead on worker threads (LogReadAhead); the records
// are taken, drawn and costed here, in their order. For a window that can lay down lines
// drawn elsewhere, the workers also take, draw and price the records of the files ahead
// (FileFold) under the settings in force when the files were queued; the pass lays down
// what they made, in order, while those settings still stand, and takes the records itself
// from where they no longer do.
#include "core/Clock.h"
#include "core/CorvaneModule.h"
#include "recall/AbsentLogs.h"
#include "recall/CostAccount.h"
#include "recall/LogLineReader.h"
#include "recall/LogReadAhead.h"
#include "recall/FoldSettings.h"
#include "recall/RecallView.h"
#include "recall/RecordTaking.h"

#include <QObject>
#include <QString>
#include <QElapsedTimer>
#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvane {

class RecallPass : public QObject {
    Q_OBJECT
public:
    RecallPass(CorvaneModule& module, const Clock& clock, RecallView& view, QObject* parent = nullptr);
    ~RecallPass() override;

    // Starts a pass; a Start while one runs is ignored.
    void Recall();
    bool isRunning() const { return m_running; }

    // How long one slice may read before it hands back to the event loop.
    void setSliceMilliseconds(int ms) { m_sliceMs = ms; }

    // The per-unit tables of the recall traces, as the last file left them.
    const UnitTables& tables() const { return m_taking.trace().tables(); }

signals:
    // The pass is over: totals shown, "No file found" or a reported failure (costs too large
    // to write as money among them).
    void finished();
    // The pass has ended normally and shown its totals (just before finished).
    void totalsShown();

private:
    enum class Stage { BeginFile, OpenFile, ReadFile };

    void runSlice();
    void wake();
    void beginFile();
    // Queues the files the date mode names after the last one stepped to, up to the
    // read-ahead, passing over the names the folder surely does not hold.
    void readAheadOfHand();
    // Steps the read-ahead back to the name in hand, with nothing queued past it.
    void readAheadFromHand();
    // The name in hand has no log: the next name, or the end for the modes of one day.
    void passOverMissing();
    void openFile(const LogReadAhead::Opening& opening);
    // Lays down what the workers made of the piece just taken, when it can stand; when it
    // cannot, has the file read again from where the pass got to.
    void layDownFold();
    void readAgainFromHere();
    // Forgets the piece in hand.
    void dropPiece();
    // Takes records until the piece is done (false) or the slice's time is up (true).
    bool takeRecords(const QElapsedTimer& elapsed);
    void takeRecord(const LineFields& line);
    void endFile(LogReadAhead::Ending ending);
    void nextFileOrTotals();
    // Shows the totals (true), or reports that they are too large to show and ends the pass.
    bool showTotals();
    void fail(const RuntimeError& error);
    void stop();
    void finish();
    // Asks the window for the unit filter, the trace mode and the cost, and the module for
    // the calibration and the unit colours, as they now stand.
    void readControls();
    // Today's date text, read from the clock once a slice.
    const QString& today() const { return m_today; }

    CorvaneModule& m_module;
    const Clock& m_clock;
    RecallView& m_view;
    QTimer m_slice;
    int m_sliceMs = 10;

    bool m_running = false;
    QString m_today;
    Stage m_stage = Stage::BeginFile;
    QString m_nameInHand;
    AbsentLogs m_absent; // the folder's listing, made again at every slice when it has changed
    std::unique_ptr<LogReadAhead> m_ahead;
    // The last name the read-ahead stepped to (queued, or passed over as absent), and how
    // many steps that is past the name in hand.
    QString m_aheadName;
    int m_stepsAhead = 0;
    int m_workers = 0;
    LogReadAhead::Piece m_piece; // of the file in hand, its lines taken up to m_at; its ending
                                 // is the file's, once known
    std::size_t m_at = 0;
    std::size_t m_linesTaken = 0; // lines of the file in hand taken or laid down so far
    bool m_readingAgain = false;   // the file in hand is read again from m_linesTaken
    RecordTaking m_taking;
    CostAccount m_cost;

    // What the records are taken with: read at the start of every slice and again whenever
    // the window says its controls have changed, which within a slice only a view that runs
    // other code while it draws can do.
    std::uint64_t m_controlsCount = 0;
    FoldSettings m_controls;
    // The same, shared with the workers for the files queued, when the view takes layers.
    std::shared_ptr<const FoldSettings> m_foldSettings;

    // The cost box as last read, and what it read as.
    bool m_costKnown = false;
    QString m_costText;
};

} // namespace corvane
