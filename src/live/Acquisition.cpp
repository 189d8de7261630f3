#include "live/Acquisition.h"

#include "core/NumberText.h"
#include "live/LiveDisplay.h"
#include "live/PortControl.h"
#include "live/Weekday.h"
#include "logfile/DailyLog.h"

#include <QElapsedTimer>
#include <QScopedValueRollback>
#include <algorithm>
#include <iterator>
#include <utility>

namespace corvane {

namespace {

// Every note starts with "Problem", which makes the message window explain a disk failure.
const QString kAtPullin = QStringLiteral("Problem at Pullin routine");
const QString kPolling = QStringLiteral("Problem at Orrin100 routine");
const QString kAtDateChange = QStringLiteral("Problem at date change call");
const QString kAfterDateChange = QStringLiteral("Problem after date change call");

// Runs a step and hands back its failure, so the recovery runs outside the catch block.
template <class Step>
std::optional<RuntimeError> attempt(Step&& step)
{
    try {
        step();
    } catch (const RuntimeError& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

// One set-up step: the note it leaves in ErrorContext and what it does. All run in retry mode.
struct Acquisition::SetUpStep {
    const QString* note;
    void (Acquisition::*run)();
};

// One step of a reading: the recovery mode it arms and the note it leaves (none: as they
// are), and what it does.
struct Acquisition::ReadingStep {
    std::optional<Mode> mode;
    const QString* note;
    ReadingDone (Acquisition::*run)(ReadingInHand&);
};

Acquisition::Acquisition(CorvaneModule& module, SerialLink& link, const Clock& clock, LiveView& view,
                         TimerSource& timers, QObject* parent)
    : QObject(parent), m_module(module), m_link(link), m_clock(clock), m_view(view), m_reader(link),
      m_tick(timers.makeTimer(true, [this] { clockTicked(); })), m_continue(timers.makeTimer(false, [this] { turn(); })),
      m_retryWait(timers.makeTimer(false, [this] { retryWaitOver(); })),
      m_drainLimit(timers.makeTimer(false, [this] { finishDrain(); })),
      m_drainQuiet(timers.makeTimer(false, [this] { drainQuietOver(); }))
{
    m_reader.setPaused(true);
    connect(&m_reader, &PacketReader::packetsReady, this, &Acquisition::packetsArrived);
    connect(&m_reader, &PacketReader::lineOutruns, this, &Acquisition::lineOutruns);
    connect(&m_link, &SerialLink::failed, this, &Acquisition::lineFailed);
}

Acquisition::~Acquisition() = default;

bool Acquisition::isRunning() const
{
    return m_phase == Phase::SettingUp || m_phase == Phase::Polling || m_phase == Phase::Retrying;
}

bool Acquisition::hasUnhandledPackets() const
{
    return m_reader.hasPacket() || !std::holds_alternative<std::monostate>(m_inHand);
}

void Acquisition::enter(Phase next)
{
    const QScopedValueRollback<bool> midStep(m_midStep, true);
    const Phase was = m_phase;
    m_phase = next;
    if (next == Phase::Polling) {
        if (!m_tick->isActive())
            m_tick->start(m_timing.tickMs);
    } else {
        m_tick->stop();
        m_continue->stop();
    }
    if (next == Phase::Retrying)
        m_retryWait->start(m_timing.retryIntervalMs);
    else
        m_retryWait->stop();
    if (!isRunning()) {
        m_inHand = std::monostate{};
        m_log.close();
        if (m_draining)
            m_drainLimit->start(0); // ended meanwhile: nothing more comes
    }
    if (next != Phase::EndedAfterError)
        m_endingError.reset();
    // Last, since resuming may announce what came meanwhile.
    m_reader.setPaused(next != Phase::Polling);
    if (next == Phase::Idle)
        m_view.showStopped();
    if (next != was)
        emit phaseChanged(next);
}

// ---- Set-up -------------------------------------------------------------------------------

void Acquisition::start()
{
    if (isRunning())
        return;
    m_tries = 0;
    m_logHeldTries = 0;
    m_setUpStep = 0;
    m_endAfterPacket = false;
    // Packets read before an error ended the last run are still to come, as if on the line.
    m_reader.dropHalfBlock();
    m_reader.setBlockWaitMs(PacketReader::blockWaitMs(baudFromTable(m_module.BaudRate), m_timing.minBlockWaitMs));
    m_shownMarker = -1e300;
    m_shownDateLine.clear();
    m_shownMinute = -1;
    m_headSecond = -1;
    enter(Phase::SettingUp);

    m_view.showMainWindow();
    FindDayName(m_module, m_clock);
    m_mode = Mode::Retry;
    runSetUp();
}

bool Acquisition::resumeAfterError()
{
    if (m_phase != Phase::EndedAfterError)
        return false;
    start();
    return true;
}

void Acquisition::runSetUp()
{
    static const SetUpStep kSteps[] = {
        {&kAtPullin, &Acquisition::nameTodaysLog},  // today's log name
        {&kAtPullin, &Acquisition::probeTodaysLog}, // open and close it; a missing one is made
        {&kAtPullin, &Acquisition::prepareDisplay}, // readouts, marker, bars, tables, labels
        {&kAtPullin, &Acquisition::openThePort},    // open, then the settings again
    };
    while (m_setUpStep < std::size(kSteps)) {
        const SetUpStep& step = kSteps[m_setUpStep];
        m_module.ErrorContext = *step.note;
        if (auto error = attempt([&] { (this->*step.run)(); })) {
            if (fail(*error) == AfterFailure::TryAgainNow)
                continue;
            return;
        }
        m_tries = 0;
        ++m_setUpStep;
    }
    m_module.ErrorContext = kPolling;
    enter(Phase::Polling);
    scheduleBatch();
}

void Acquisition::nameTodaysLog() { m_module.LogFileName = logFileName(m_clock.now()); }

// A missing log fails with 53, and the retry fix-up creates it empty before the port opens.
void Acquisition::probeTodaysLog() { probeLog(m_module.LogFileName); }

void Acquisition::prepareDisplay()
{
    m_view.setLabel(LiveLabel::AdcReadout, QStringLiteral("ADC 0"));
    m_view.setLabel(LiveLabel::AmpsReadout, QStringLiteral("Amps 0A"));
    m_view.setLabel(LiveLabel::WattsReadout, QStringLiteral("Watts 0W"));
    m_view.showTimeMarker();
    for (int unit = kFirstUnit; unit <= kLastUnit; ++unit)
        m_view.setBarValue(unit, 0);
    m_module.Live.resetUnits();
    m_view.setLabel(LiveLabel::Samples, QStringLiteral("Samples = 0"));
    m_view.setLabel(LiveLabel::SubSmpl, QStringLiteral("SubSmpl = 0"));
    m_view.setLabel(LiveLabel::Total, QStringLiteral("Total = 0"));
    m_view.setLabel(LiveLabel::SubTot, QStringLiteral("SubTot = 0"));
    m_view.setLabel(LiveLabel::Average, QStringLiteral("Average = 0"));
    m_view.setLabel(LiveLabel::SubAv, QStringLiteral("SubAv = 0"));
}

void Acquisition::openThePort()
{
    OpenPort(m_link, m_module);
    RepeatPortSettings(m_link, m_module);
}

// ---- Poll passes --------------------------------------------------------------------------

void Acquisition::drain()
{
    if (m_phase != Phase::Polling && m_phase != Phase::Retrying) {
        emit drained();
        return;
    }
    m_draining = true;
    m_drainLimit->start(m_timing.drainMs);
    scheduleBatch();
}

void Acquisition::finishDrain()
{
    if (!std::exchange(m_draining, false))
        return;
    m_drainLimit->stop();
    m_drainQuiet->stop();
    emit drained();
}

void Acquisition::drainQuietOver()
{
    // Anything that came meanwhile is taken first, and the quiet counted again after it; a
    // record waiting for a held log keeps the drain going, up to its limit.
    if (!isRunning() || !(hasUnhandledPackets() || m_link.hasWaiting()))
        finishDrain();
    else if (m_phase == Phase::Polling)
        scheduleBatch();
}

void Acquisition::checkNow() { scheduleBatch(); }

void Acquisition::scheduleBatch()
{
    if (m_phase == Phase::Polling)
        m_continue->start(0);
}

void Acquisition::packetsArrived()
{
    if (m_phase != Phase::Polling || m_continue->isActive())
        return;
    // Characters come a few at a time; gathering them for a moment lets one batch (and one
    // repaint of the window) take several packets, while a reading still shows at once to the eye.
    const qint64 since = m_sinceBatch.isValid() ? m_sinceBatch.elapsed() : m_timing.gatherMs;
    if (since >= m_timing.gatherMs && !m_midStep) {
        // Gathered long enough: this turn of the event loop is the yield, so the run starts
        // now rather than at one more turn. (Not from inside a run or a change of phase, which
        // resuming the reader announces from: the run goes to the next turn then.)
        runBatch();
        return;
    }
    m_continue->start(int(std::max<qint64>(0, m_timing.gatherMs - since)));
}

void Acquisition::clockTicked()
{
    // A run already due (characters are being gathered) shows the clock too, within
    // gatherMs: a run of its own now would only split the gathering in two.
    if (!m_continue->isActive())
        turn();
}

void Acquisition::turn()
{
    // The event loop has just had its turn: this is the yield, where a Stop has run.
    if (m_phase == Phase::Polling)
        runBatch();
}

void Acquisition::runBatch()
{
    // The captions of the run's packets are shown as the run ends, however it ends.
    struct PacketRun {
        LiveView& view;
        explicit PacketRun(LiveView& v) : view(v) { view.beginPacketRun(); }
        ~PacketRun() { view.endPacketRun(); }
    } run(m_view);
    const QScopedValueRollback<bool> midStep(m_midStep, true);
    m_sinceBatch.start();
    QElapsedTimer spent;
    spent.start();
    for (;;) {
        if (!std::holds_alternative<std::monostate>(m_inHand)) {
            if (!finishPacketInHand())
                return;
            if (spent.elapsed() >= m_timing.batchBudgetMs) {
                scheduleBatch();
                return;
            }
        }
        // The poll pass: the clock on the window, then the next packet off the line.
        auto error = attempt([&] {
            pollHead();
            if (!m_reader.hasPacket())
                m_reader.readAvailable();
        });
        if (error) {
            if (fail(*error) == AfterFailure::TryAgainNow)
                continue;
            return;
        }
        m_tries = 0;
        if (!m_reader.hasPacket()) {
            // The line or the tick brings the next pass; a drain is over once nothing waits.
            if (m_draining && !m_link.hasWaiting() && !m_drainQuiet->isActive())
                m_drainQuiet->start(m_timing.drainQuietMs);
            return;
        }
        takePacket(m_reader.take());
    }
}

void Acquisition::pollHead()
{
    // One look at the clock serves the whole pass, so the minute, the log's name and the
    // date line all tell the same second.
    const QDateTime now = m_clock.now();
    // Within one second (and one day name) every pass shows what the last one showed.
    const qint64 second = now.toMSecsSinceEpoch() / 1000;
    if (second == m_headSecond && m_module.DayName == m_headDayName)
        return;
    const QString& time = timeTextOf(now);
    const int hour = int(leadingNumber(QStringView(time).left(2)));
    const int minute = int(leadingNumber(QStringView(time).mid(3, 2)));
    m_module.MinuteOfDay = 60 * hour + minute;

    if (m_module.MinuteOfDay == 0)
        m_module.LogFileName = logFileName(now);

    const double markerX = m_module.MinuteOfDay - 20;
    if (markerX != m_shownMarker) {
        m_view.moveTimeMarker(markerX);
        m_shownMarker = markerX;
    }

    QString dateLine = m_module.DayName + QLatin1Char(' ') + dateText(now) + QLatin1Char(' ') + time;
    if (dateLine != m_shownDateLine) {
        m_view.setLabel(LiveLabel::DateLine, dateLine);
        m_shownDateLine = std::move(dateLine);
    }

    if (m_module.MinuteOfDay != m_shownMinute) {
        m_view.setLabel(LiveLabel::Minutes, QStringLiteral("Minutes ") + numberText(m_module.MinuteOfDay));
        m_shownMinute = m_module.MinuteOfDay;
    }
    m_headSecond = second;
    m_headDayName = m_module.DayName;
}

void Acquisition::takePacket(Packet packet)
{
    if (!std::holds_alternative<RejectedPacket>(packet))
        emit packetTaken();
    if (auto* time = std::get_if<TimePacket>(&packet))
        m_inHand = TimeInHand{std::move(*time)};
    else if (const auto* reading = std::get_if<ReadingPacket>(&packet))
        m_inHand = ReadingInHand{averageReading(m_module.Live, reading->unit, reading->total, reading->samples,
                                                m_view.showsCaptions() ? WithCaptions::Yes : WithCaptions::No),
                                 0};
    // rejected packets are dropped without a word
}

bool Acquisition::finishPacketInHand()
{
    if (const auto* time = std::get_if<TimeInHand>(&m_inHand))
        return finishTime(*time);
    return finishReading(std::get<ReadingInHand>(m_inHand));
}

bool Acquisition::finishTime(const TimeInHand& time)
{
    for (;;) {
        const auto error = attempt([&] { m_view.setUnitTime(time.packet.unit, time.packet.caption); });
        if (!error)
            break;
        if (fail(*error) != AfterFailure::TryAgainNow)
            return false;
    }
    m_tries = 0;
    m_inHand = std::monostate{};
    return endOfPacketCheck();
}

bool Acquisition::finishReading(ReadingInHand& reading)
{
    // The reading steps, in their order; R1 runs in whichever mode is armed.
    static const ReadingStep kSteps[] = {
        {std::nullopt, nullptr, &Acquisition::readingCaptions},          // R1
        {Mode::Retry, &kAtDateChange, &Acquisition::dateChange},          // R2
        {Mode::Retry, &kAtDateChange, &Acquisition::appendRecord},        // R3
        {Mode::Report, &kAfterDateChange, &Acquisition::display},         // R4
    };
    while (reading.step < std::size(kSteps)) {
        const ReadingStep& step = kSteps[reading.step];
        if (step.mode)
            m_mode = *step.mode;
        if (step.note)
            m_module.ErrorContext = *step.note;
        ReadingDone done = ReadingDone::NotYet;
        if (auto error = attempt([&] { done = (this->*step.run)(reading); })) {
            if (fail(*error) == AfterFailure::TryAgainNow)
                continue;
            return false; // reading is gone if the failure ended the routine
        }
        if (done == ReadingDone::LogHeld)
            return waitForTheLog();
        m_tries = 0;
        ++reading.step;
        if (done != ReadingDone::NotYet) {
            m_inHand = std::monostate{};
            return done == ReadingDone::Displayed ? endOfPacketCheck() : true;
        }
    }
    m_inHand = std::monostate{};
    return true;
}

Acquisition::ReadingDone Acquisition::readingCaptions(ReadingInHand& reading)
{
    for (const Caption& c : reading.averaged.captions)
        m_view.setLabel(c.label, c.text);
    return reading.averaged.logged() ? ReadingDone::NotYet : ReadingDone::Dropped;
}

Acquisition::ReadingDone Acquisition::dateChange(ReadingInHand&)
{
    const QTime time = m_clock.now().time();
    if (time.hour() == 0 && time.minute() == 0)
        FindDayName(m_module, m_clock);
    return ReadingDone::NotYet;
}

Acquisition::ReadingDone Acquisition::appendRecord(ReadingInHand& reading)
{
    const AveragedReading& r = reading.averaged;
    if (!m_log.append(m_module.LogFileName, recordText(m_clock.now(), r.total, r.samples, r.unit)))
        return ReadingDone::LogHeld;
    if (std::exchange(m_logHeldTries, 0) >= m_timing.retryTries)
        emit logFree(m_module.LogFileName);
    return ReadingDone::NotYet;
}

bool Acquisition::waitForTheLog()
{
    // Not a failure: another program (a writer for the length of one record, or anything
    // that takes the lock for as long as it likes) holds the log. The record in hand is
    // tried again at every retry interval, however long; the packets behind it stay queued,
    // and the port's own bounded buffer holds what comes meanwhile.
    if (++m_logHeldTries == m_timing.retryTries)
        emit logHeld(m_module.LogFileName);
    m_retryPhase = m_phase;
    enter(Phase::Retrying);
    return false;
}

Acquisition::ReadingDone Acquisition::display(ReadingInHand& reading)
{
    const bool captions = m_view.showsCaptions();
    const DisplayedReading d = displayReading(m_module, reading.averaged, m_module.MinuteOfDay,
                                              captions ? timeTextOf(m_clock.now()) : QString(),
                                              captions ? WithCaptions::Yes : WithCaptions::No);
    if (!d.displayed)
        return ReadingDone::Dropped;
    m_view.setBarValue(d.unit, d.value);
    m_view.drawTraceLine(d.from, d.to, d.colour);
    for (const Caption& c : d.captions)
        m_view.setLabel(c.label, c.text);
    m_view.setUnitReading(d.unit, d.unitReading);
    return ReadingDone::Displayed;
}

const QString& Acquisition::timeTextOf(const QDateTime& now)
{
    // Readings come many to a second: the second's text is made once.
    const qint64 ms = now.toMSecsSinceEpoch();
    const qint64 second = (ms - (ms < 0 ? 999 : 0)) / 1000;
    if (second != m_timeTextSecond || m_timeText.isNull()) {
        m_timeText = timeText(now);
        m_timeTextSecond = second;
    }
    return m_timeText;
}

bool Acquisition::endOfPacketCheck()
{
    if (!m_endAfterPacket)
        return true;
    enter(Phase::ProgramEnded);
    attempt([this] { ClosePort(m_link); });
    m_reader.reset();
    m_view.endProgram();
    emit ended();
    return false;
}

void Acquisition::stop()
{
    if (m_phase == Phase::ProgramEnded)
        return;
    if (!isRunning()) {
        // Idle already, or after a report: the port is left as it was.
        enter(Phase::Idle);
        return;
    }
    enter(Phase::Idle);
    const auto error = attempt([this] { ClosePort(m_link); });
    // Closing the port discards what it held; the packets read from it but not handled go too.
    m_reader.reset();
    if (error)
        m_view.reportError(*error);
    emit ended();
}

// ---- Failures -----------------------------------------------------------------------------

Acquisition::AfterFailure Acquisition::fail(const RuntimeError& error)
{
    if (m_mode == Mode::Report) {
        report(error);
        return AfterFailure::Reported;
    }
    const bool lastTry = ++m_tries >= m_timing.retryTries;
    std::optional<RuntimeError> failure = error;
    if (error.number() == ErrorNumber::FileNotFound) {
        // Today's log is missing: create it empty (the day may have changed, so the weekday
        // too) and try again at once. A log that cannot be created (a read-only folder) is
        // the failure that stands: "not found" would send the user looking for a file.
        failure = attempt([this] { createEmptyLog(m_module.LogFileName); });
        FindDayName(m_module, m_clock);
        if (!failure && !lastTry)
            return AfterFailure::TryAgainNow;
    }
    if (lastTry) {
        report(failure ? *failure : error);
        return AfterFailure::Reported;
    }
    m_retryPhase = m_phase;
    enter(Phase::Retrying);
    return AfterFailure::TryAgainLater;
}

void Acquisition::retryWaitOver()
{
    enter(m_retryPhase);
    if (m_phase == Phase::SettingUp)
        runSetUp();
    else
        runBatch();
}

void Acquisition::report(const RuntimeError& error)
{
    // The port stays open and the buttons as Running; the window's Stop returns them to Idle.
    enter(Phase::EndedAfterError);
    m_endingError = error;
    m_view.reportError(error);
    emit ended();
}

void Acquisition::lineFailed(const RuntimeError& error)
{
    // What the line held went with it, the packets read but not yet handled too.
    m_reader.reset();
    if (isRunning())
        report(error);
}

} // namespace corvane
