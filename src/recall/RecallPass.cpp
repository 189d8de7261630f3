#include "recall/RecallPass.h"

#include "core/FileErrors.h"
#include "core/NumberText.h"
#include "logfile/LogName.h"

#include <QElapsedTimer>

#include <cerrno>

namespace corvane {

namespace {
// Lines read between two looks at the slice's clock.
constexpr int kStepsBetweenClockReads = 64;
} // namespace

RecallPass::RecallPass(CorvaneModule& module, const Clock& clock, RecallView& view, QObject* parent)
    : QObject(parent), m_module(module), m_clock(clock), m_view(view), m_cost(module)
{
    m_slice.setSingleShot(true);
    m_slice.setInterval(0);
    connect(&m_slice, &QTimer::timeout, this, &RecallPass::runSlice);
}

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

    m_reader.reset();
    m_costKnown = false;
    m_nameInHand = firstFileName(m_view.dateMode(), today(), m_view.dateBoxes());
    m_module.ErrorContext = m_nameInHand;
    m_stage = Stage::BeginFile;
    m_slice.start();
}

void RecallPass::runSlice()
{
    // A Stop of live acquisition sets StopFlag while a pass may be running; ending the
    // whole program on it would throw away the user's recall and the live session with it,
    // so the pass goes on and the flag is left to the acquisition routine.

    QElapsedTimer elapsed;
    elapsed.start();
    int steps = 0;
    while (m_running) {
        bool readABlock = false;
        if (m_stage == Stage::BeginFile)
            beginFile();
        else
            readABlock = !readLine();
        // A block read past inside a long line is a step of its own weight.
        if (++steps == kStepsBetweenClockReads || readABlock) {
            steps = 0;
            if (elapsed.elapsed() >= m_sliceMs)
                break;
        }
    }
    if (m_running)
        m_slice.start();
}

void RecallPass::beginFile()
{
    m_view.setFileLine(QStringLiteral("File = ") + m_nameInHand);
    m_trace.startFile();

    // A date box holding a path or a character no file name may hold names no log.
    const auto opened = isUsableLogName(m_nameInHand) ? m_file.open(m_nameInHand) : LogFileLines::Opened::Missing;
    switch (opened) {
    case LogFileLines::Opened::Ok:
        m_stage = Stage::ReadFile;
        return;
    case LogFileLines::Opened::Failed:
        fail(fileError(m_file.errorNumber(), QStringLiteral("open"), m_nameInHand));
        return;
    case LogFileLines::Opened::Missing:
        break;
    }
    const DateMode mode = m_view.dateMode();
    if (mode == DateMode::CurrentDate || mode == DateMode::SelectedDate) {
        m_view.setFileLine(QStringLiteral("No file found"));
        finish();
        return;
    }
    nextFileOrTotals(); // from-to and since pass over a missing day silently
}

bool RecallPass::readLine()
{
    const char* begin = nullptr;
    const char* end = nullptr;
    switch (m_file.nextLine(begin, end)) {
    case LogFileLines::Next::Line:
        if (const auto record = m_reader.takeLine(begin, end, LogFileLines::kReadableAfterLine))
            takeRecord(*record);
        return true;
    case LogFileLines::Next::LongLine:
        return true; // no record is that long: passed over like any line the reader cannot hold
    case LogFileLines::Next::Pending:
        return false;
    case LogFileLines::Next::End:
        m_file.close();
        nextFileOrTotals();
        return true;
    case LogFileLines::Next::Failed:
        fail(fileError(m_file.errorNumber(), QStringLiteral("read"), m_nameInHand));
        return true;
    }
    return true;
}

void RecallPass::takeRecord(const LogRecord& record)
{
    if (!m_view.allUnitsTicked() && !m_view.unitTicked(record.unit)) {
        m_reader.emptyFields();
        return;
    }
    const TraceSettings settings{m_module.BiasValue, m_module.MultiplyValue, m_view.continuous()};
    const auto drawn = m_trace.take(record, settings);
    if (!drawn)
        return;
    const double cost = kwHrCost();
    m_view.drawLine(drawn->from, drawn->to, m_module.unitColour(drawn->unit));
    m_cost.addRecord(drawn->unit, drawn->displayValue, drawn->minuteOfDay, drawn->previousX, cost);
}

double RecallPass::kwHrCost()
{
    // Read at every record, parsed only when it has changed.
    const QString text = m_view.costText();
    if (!m_costKnown || text != m_costText) {
        m_costText = text;
        m_costValue = leadingNumber(text);
        m_costKnown = true;
    }
    return m_costValue;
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
    m_file.close();
    m_running = false;
    m_slice.stop();
}

void RecallPass::finish()
{
    stop();
    emit finished();
}

} // namespace corvane
