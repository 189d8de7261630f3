#include "recall/RecallPass.h"

#include "core/FileErrors.h"
#include "core/NumberText.h"
#include "logfile/LogName.h"

#include <QElapsedTimer>

#include <cerrno>
#include <thread>

namespace corvane {

namespace {
// Records taken between two looks at the slice's clock.
constexpr std::size_t kRecordsBetweenClockReads = 256;

// How many names the read-ahead steps past the name in hand at most, most of them absent:
// one step each time the hand steps, so a long run of missing days costs no more than
// stepping through it once.
constexpr int kMostStepsAhead = 512;

// Taking the records here, the pass is what limits it: a few workers keep well ahead, and
// more would only crowd the caches it reads the lines from. When the workers fold the
// files, they are what limits it, and all of them read.
LogReadAhead::Pace paceFor(bool workersFold, int workers)
{
    if (workersFold)
        return LogReadAhead::Pace{workers, std::size_t(workers) + 3, 2};
    return LogReadAhead::Pace{std::min(workers, 3), 6, 4};
}
} // namespace

RecallPass::RecallPass(CorvaneModule& module, const Clock& clock, RecallView& view, QObject* parent)
    : QObject(parent), m_module(module), m_clock(clock), m_view(view), m_cost(module)
{
    m_slice.setSingleShot(true);
    m_slice.setInterval(0);
    connect(&m_slice, &QTimer::timeout, this, &RecallPass::runSlice);
}

RecallPass::~RecallPass() = default;

void RecallPass::Recall()
{
    if (m_running)
        return;
    m_running = true;

    m_view.clearTrace();
    for (int unit = 1; unit <= 16; ++unit)
        m_view.setLegend(unit, numberText(unit));
    m_cost.clear();
    m_view.setTotal(QString());

    if (!m_ahead) {
        // Called on a worker thread; the pass looks again on its own.
        m_workers = LogReadAhead::workersFor(std::thread::hardware_concurrency());
        const LogReadAhead::Pace pace = paceFor(true, m_workers);
        m_ahead = std::make_unique<LogReadAhead>(
            [this] { QMetaObject::invokeMethod(this, &RecallPass::wake, Qt::QueuedConnection); }, m_workers,
            pace.filesAhead, pace.piecesPerFile);
    }
    m_ahead->clear();
    m_today = dateText(m_clock.now());
    m_absent.listAgain();
    m_taking.reset();
    m_costKnown = false;
    m_nameInHand = firstFileName(m_view.dateMode(), today(), m_view.dateBoxes());
    readAheadFromHand();
    m_module.ErrorContext = m_nameInHand;
    m_stage = Stage::BeginFile;
    m_slice.start();
}

void RecallPass::wake()
{
    if (m_running && !m_slice.isActive())
        m_slice.start();
}

void RecallPass::runSlice()
{
    // A Stop of live acquisition sets StopFlag while a pass may be running; ending the
    // whole program on it would throw away the user's recall and the live session with it,
    // so the pass goes on and the flag is left to the acquisition routine.

    QElapsedTimer elapsed;
    elapsed.start();
    readControls(); // handlers may have changed them since the last slice
    m_today = dateText(m_clock.now());
    // A log that has appeared since the folder was listed is read when the pass gets to it.
    m_absent.listAgainIfChanged();
    while (m_running) {
        switch (m_stage) {
        case Stage::BeginFile:
            beginFile();
            break;
        case Stage::OpenFile: {
            const auto opening = m_ahead->opening();
            if (!opening)
                return; // not tried yet: wake() comes when it has been
            openFile(*opening);
            break;
        }
        case Stage::ReadFile:
            if (m_at < m_piece.lines.size()) {
                if (takeRecords(elapsed)) {
                    m_slice.start(); // the slice's time is up
                    return;
                }
                break;
            }
            if (m_piece.ending) {
                endFile(*m_piece.ending);
                break;
            }
            if (!m_ahead->takePiece(m_piece))
                return; // not read yet: wake() comes when it has been
            m_at = 0;
            layDownFold();
            break;
        }
        if (elapsed.elapsed() >= m_sliceMs)
            break;
    }
    if (m_running)
        m_slice.start();
}

void RecallPass::beginFile()
{
    m_view.setFileLine(QStringLiteral("File = ") + m_nameInHand);
    m_taking.startFile();
    dropPiece();
    m_linesTaken = 0;
    m_readingAgain = false;
    m_ahead->setPace(paceFor(m_foldSettings != nullptr, m_workers));
    if (m_stepsAhead <= 0)
        readAheadFromHand();
    if (m_absent.isAbsent(m_nameInHand, today())) {
        readAheadOfHand();
        passOverMissing();
        return;
    }
    // The files ahead were named by the date mode, the boxes and the day as they stood
    // when they were queued; when any has changed since, this file is another: read afresh.
    if (m_ahead->headName() != m_nameInHand) {
        m_ahead->clear();
        readAheadFromHand();
        m_ahead->enqueue(m_nameInHand, m_foldSettings);
    }
    readAheadOfHand();
    m_stage = Stage::OpenFile;
}

void RecallPass::readAheadFromHand()
{
    m_aheadName = m_nameInHand;
    m_stepsAhead = 0;
}

void RecallPass::dropPiece()
{
    m_piece.lines.clear(); // its room kept for the next pieces
    m_piece.folded = false;
    m_piece.ending.reset();
    m_at = 0;
}

void RecallPass::readAheadOfHand()
{
    const QString& day = today();
    while (m_stepsAhead < kMostStepsAhead && m_ahead->hasRoom()) {
        const auto next = nextFileName(m_view.dateMode(), m_aheadName, day, m_view.dateBoxes().to);
        if (!next)
            return;
        m_aheadName = *next;
        ++m_stepsAhead;
        if (!m_absent.isAbsent(m_aheadName, day))
            m_ahead->enqueue(m_aheadName, m_foldSettings);
    }
}

void RecallPass::openFile(const LogReadAhead::Opening& opening)
{
    if (m_readingAgain && opening.opened == LogFileLines::Opened::Missing) {
        endFile(LogReadAhead::Ending{}); // gone since it was first read: it ends where the pass got to
        return;
    }
    switch (opening.opened) {
    case LogFileLines::Opened::Ok:
        m_stage = Stage::ReadFile;
        return;
    case LogFileLines::Opened::Failed:
        fail(fileError(opening.errorNumber, QStringLiteral("open"), m_nameInHand));
        return;
    case LogFileLines::Opened::Missing:
        break;
    }
    m_ahead->popHead();
    passOverMissing();
}

void RecallPass::passOverMissing()
{
    const DateMode mode = m_view.dateMode();
    if (mode == DateMode::CurrentDate || mode == DateMode::SelectedDate) {
        m_view.setFileLine(QStringLiteral("No file found"));
        finish();
        return;
    }
    nextFileOrTotals(); // from-to and since pass over a missing day silently
}

void RecallPass::layDownFold()
{
    if (!m_piece.folded)
        return;
    const FoldedPiece& fold = m_piece.fold;
    if (!m_foldSettings || !fold.settings || (fold.settings != m_foldSettings && *fold.settings != *m_foldSettings)) {
        // The settings have changed since the files ahead were queued: what the workers made
        // no longer stands.
        readAgainFromHere();
        return;
    }
    m_view.layDown(fold.drawn);
    const std::size_t priced = std::min(fold.costUnits.size(), fold.costs.size());
    for (std::size_t k = 0; k < priced; ++k)
        m_cost.addCost(fold.costUnits[k], fold.costs[k]);
    m_taking.trace().setTables(fold.tables);
    if (fold.reader)
        m_taking.reader() = *fold.reader;
    m_linesTaken += fold.lines;
    if (m_view.controlsChangeCount() != m_controlsCount)
        readControls(); // the view ran other code as it laid them down
}

void RecallPass::readAgainFromHere()
{
    // The rest of this file is taken here, record by record under the settings now in
    // force; the files behind it are queued afresh, to be folded under them.
    m_ahead->clear();
    readAheadFromHand();
    m_ahead->enqueue(m_nameInHand, nullptr, m_linesTaken);
    readAheadOfHand();
    dropPiece();
    m_readingAgain = true;
    m_stage = Stage::OpenFile;
}

bool RecallPass::takeRecords(const QElapsedTimer& elapsed)
{
    while (m_at < m_piece.lines.size()) {
        const std::size_t until = std::min(m_piece.lines.size(), m_at + kRecordsBetweenClockReads);
        for (; m_at < until; ++m_at, ++m_linesTaken)
            takeRecord(m_piece.lines[m_at]);
        if (elapsed.elapsed() >= m_sliceMs)
            return true;
    }
    return false;
}

void RecallPass::takeRecord(const LineFields& line)
{
    // The unit filter, the trace mode, the calibration and the cost are those of the
    // controls as they stood after the last handler ran, so a change made while the pass
    // runs applies from the next record on.
    const TakenRecord taken = m_taking.take(line, m_controls.taking);
    if (!taken.isDrawn())
        return;
    const DrawnRecord& drawn = taken.drawn;
    m_view.drawLine(drawn.from, drawn.to, m_controls.unitRgb[std::size_t(drawn.unit)]);
    if (const auto& interval = taken.price.interval)
        m_cost.addCost(drawn.unit, interval->cost);
    if (m_view.controlsChangeCount() != m_controlsCount)
        readControls();
}

void RecallPass::endFile(const LogReadAhead::Ending ending)
{
    if (ending.failed) {
        fail(fileError(ending.errorNumber, QStringLiteral("read"), m_nameInHand));
        return;
    }
    m_ahead->popHead();
    nextFileOrTotals();
}

void RecallPass::readControls()
{
    m_controlsCount = m_view.controlsChangeCount();
    FoldSettings now;
    now.taking.units.allUnits = m_view.allUnitsTicked();
    for (int unit = kFirstUnit; unit <= kLastUnit; ++unit)
        now.taking.units.ticked[std::size_t(unit)] = m_view.unitTicked(unit);
    for (int unit = 0; unit < int(now.unitRgb.size()); ++unit)
        now.unitRgb[std::size_t(unit)] = m_module.unitColour(unit);
    now.taking.trace = TraceSettings{m_module.calibration(), m_view.continuous()};
    // Parsed only when it has changed.
    const QString text = m_view.costText();
    if (!m_costKnown || text != m_costText) {
        m_costText = text;
        m_controls.taking.kwHrCost = leadingNumber(text);
        m_costKnown = true;
    }
    now.taking.kwHrCost = m_controls.taking.kwHrCost;
    now.layer = m_view.layerGeometry();
    m_controls = now;
    if (!now.layer)
        m_foldSettings.reset();
    else if (!m_foldSettings || *m_foldSettings != now)
        m_foldSettings = std::make_shared<const FoldSettings>(now);
}

void RecallPass::nextFileOrTotals()
{
    const auto next = nextFileName(m_view.dateMode(), m_nameInHand, today(), m_view.dateBoxes().to);
    if (!next) {
        if (showTotals())
            finish();
        return;
    }
    m_nameInHand = *next;
    --m_stepsAhead;
    m_module.ErrorContext = m_nameInHand;
    m_stage = Stage::BeginFile;
}

bool RecallPass::showTotals()
{
    m_cost.total();
    if (!m_cost.writable()) {
        // Amounts that cannot be written as money are not shown: the pass ends as one with a
        // reported failure does, the legend keeping its unit numbers and the total empty.
        const RecordSettings& taking = m_controls.taking;
        const RuntimeError tooLarge(ErrorNumber::Overflow, QStringLiteral("Costs too large to show"),
                                    costsTooLargeText(taking.kwHrCost, taking.trace.calibration.multiplier));
        fail(tooLarge.inContext(QStringLiteral("Totals of the recall")));
        return false;
    }
    const QString currency = m_view.currencyText();
    for (int unit = kFirstUnit; unit <= kLastUnit; ++unit) {
        if (const auto caption = m_cost.legendCaption(unit, currency))
            m_view.setLegend(unit, *caption);
    }
    m_view.setTotal(m_cost.totalCaption(currency));
    emit totalsShown();
    return true;
}

void RecallPass::fail(const RuntimeError& error)
{
    stop();
    m_view.reportError(error); // ErrorContext still names the file in hand
    emit finished();
}

void RecallPass::stop()
{
    if (m_ahead)
        m_ahead->clear();
    dropPiece();
    m_running = false;
    m_slice.stop();
}

void RecallPass::finish()
{
    stop();
    emit finished();
}

} // namespace corvane
