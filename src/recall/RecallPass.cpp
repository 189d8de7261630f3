#include "recall/RecallPass.h"

#include "core/FileErrors.h"
#include "core/NumberText.h"
#include "logfile/LogName.h"

#include <QElapsedTimer>

#include <cerrno>

namespace corvane {

namespace {
// Records taken between two looks at the slice's clock.
constexpr std::size_t kRecordsBetweenClockReads = 256;
} // namespace

RecallPass::RecallPass(CorvaneModule& module, const Clock& clock, RecallView& view, QObject* parent)
    : QObject(parent), m_module(module), m_clock(clock), m_view(view), m_cost(module)
{
    m_slice.setSingleShot(true);
    m_slice.setInterval(0);
    connect(&m_slice, &QTimer::timeout, this, &RecallPass::runSlice);
}

RecallPass::~RecallPass() = default;

QString RecallPass::today() const { return dateText(m_clock.now()); }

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
        m_ahead = std::make_unique<LogReadAhead>(
            [this] { QMetaObject::invokeMethod(this, &RecallPass::wake, Qt::QueuedConnection); });
    }
    m_ahead->clear();
    m_reader.reset();
    m_costKnown = false;
    m_nameInHand = firstFileName(m_view.dateMode(), today(), m_view.dateBoxes());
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
            if (m_at < m_piece.size()) {
                if (takeRecords(elapsed)) {
                    m_slice.start(); // the slice's time is up
                    return;
                }
                break;
            }
            if (m_ending) {
                endFile();
                break;
            }
            if (!m_ahead->takePiece(m_piece, m_ending))
                return; // not read yet: wake() comes when it has been
            m_at = 0;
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
    m_trace.startFile();
    m_piece.clear();
    m_at = 0;
    m_ending.reset();
    // The files ahead were named by the date mode, the boxes and the day as they stood
    // when they were queued; when any has changed since, this file is another: read afresh.
    if (m_ahead->headName() != m_nameInHand) {
        m_ahead->clear();
        m_ahead->enqueue(m_nameInHand);
    }
    readAheadOfHand();
    m_stage = Stage::OpenFile;
}

void RecallPass::readAheadOfHand()
{
    while (m_ahead->hasRoom()) {
        const auto last = m_ahead->lastName();
        const auto next = last ? nextFileName(m_view.dateMode(), *last, today(), m_view.dateBoxes().to) : std::nullopt;
        if (!next)
            return;
        m_ahead->enqueue(*next);
    }
}

void RecallPass::openFile(const LogReadAhead::Opening& opening)
{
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
    const DateMode mode = m_view.dateMode();
    if (mode == DateMode::CurrentDate || mode == DateMode::SelectedDate) {
        m_view.setFileLine(QStringLiteral("No file found"));
        finish();
        return;
    }
    nextFileOrTotals(); // from-to and since pass over a missing day silently
}

bool RecallPass::takeRecords(const QElapsedTimer& elapsed)
{
    while (m_at < m_piece.size()) {
        const std::size_t until = std::min(m_piece.size(), m_at + kRecordsBetweenClockReads);
        for (; m_at < until; ++m_at) {
            if (const auto record = m_reader.take(m_piece[m_at]))
                takeRecord(*record);
        }
        if (elapsed.elapsed() >= m_sliceMs)
            return true;
    }
    return false;
}

void RecallPass::takeRecord(const LogRecord& record)
{
    // The unit filter, the trace mode, the calibration and the cost are those of the
    // controls as they stood after the last handler ran, so a change made while the pass
    // runs applies from the next record on.
    const auto unit = std::size_t(record.unit);
    if (!m_controls.allUnits && !(unit < m_controls.unitTicked.size() && m_controls.unitTicked[unit])) {
        m_reader.emptyFields();
        return;
    }
    const auto drawn = m_trace.take(record, m_controls.trace);
    if (!drawn)
        return;
    const double cost = m_controls.kwHrCost;
    m_view.drawLine(drawn->from, drawn->to, m_controls.unitRgb[std::size_t(drawn->unit)]);
    m_cost.addRecord(drawn->unit, drawn->displayValue, drawn->minuteOfDay, drawn->previousX, cost);
    if (m_view.controlsChangeCount() != m_controls.changeCount)
        readControls();
}

void RecallPass::endFile()
{
    const LogReadAhead::Ending ending = *m_ending;
    if (ending.failed) {
        fail(fileError(ending.errorNumber, QStringLiteral("read"), m_nameInHand));
        return;
    }
    m_ahead->popHead();
    nextFileOrTotals();
}

void RecallPass::readControls()
{
    m_controls.changeCount = m_view.controlsChangeCount();
    m_controls.allUnits = m_view.allUnitsTicked();
    for (int unit = kFirstUnit; unit <= kLastUnit; ++unit)
        m_controls.unitTicked[std::size_t(unit)] = m_view.unitTicked(unit);
    for (int unit = 0; unit < int(m_controls.unitRgb.size()); ++unit)
        m_controls.unitRgb[std::size_t(unit)] = m_module.unitColour(unit).rgb();
    m_controls.trace = TraceSettings{m_module.BiasValue, m_module.MultiplyValue, m_view.continuous()};
    // Parsed only when it has changed.
    const QString text = m_view.costText();
    if (!m_costKnown || text != m_costText) {
        m_costText = text;
        m_controls.kwHrCost = leadingNumber(text);
        m_costKnown = true;
    }
}

void RecallPass::nextFileOrTotals()
{
    const auto next = nextFileName(m_view.dateMode(), m_nameInHand, today(), m_view.dateBoxes().to);
    if (!next) {
        showTotals();
        finish();
        return;
    }
    m_nameInHand = *next;
    m_module.ErrorContext = m_nameInHand;
    m_stage = Stage::BeginFile;
}

void RecallPass::showTotals()
{
    m_cost.total();
    const QString currency = m_view.currencyText();
    for (int unit = kFirstUnit; unit <= kLastUnit; ++unit) {
        if (const auto caption = m_cost.legendCaption(unit, currency))
            m_view.setLegend(unit, *caption);
    }
    m_view.setTotal(m_cost.totalCaption(currency));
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
    m_piece.clear();
    m_running = false;
    m_slice.stop();
}

void RecallPass::finish()
{
    stop();
    emit finished();
}

} // namespace corvane
