#include "follow/FolderFollower.h"

#include "follow/FolderWatch.h"
#include "logfile/LockHolder.h"
#include "logfile/LoggingLock.h"
#include "core/SmallFile.h"
#include "core/WaitingText.h"
#include "report/EnergyReport.h"
#include "settings/SettingsFile.h"

#include <QDir>
#include <QTimer>

#include <algorithm>

namespace corvane {

namespace {

bool sameSettings(const ReportSettings& a, const ReportSettings& b)
{
    return a.calibration == b.calibration && a.kwHrCost == b.kwHrCost;
}

// "corvane-logger pid 1234 on /dev/ttyUSB0" -> "/dev/ttyUSB0"; the whole line otherwise.
QString deviceOfHolder(const QString& holderLine)
{
    const int on = holderLine.lastIndexOf(QStringLiteral(" on "));
    return on >= 0 ? holderLine.mid(on + 4) : holderLine;
}

QString noDataText(const QString& holderLine, qint64 minutes)
{
    const QString from = holderLine.isEmpty() ? QStringLiteral("the logging program") : deviceOfHolder(holderLine);
    return QStringLiteral("No data from ") + from + QStringLiteral(" for ") + QString::number(minutes)
        + (minutes == 1 ? QStringLiteral(" minute") : QStringLiteral(" minutes"))
        + QStringLiteral(" \u2014 check the cable and the speed");
}

} // namespace

FolderFollower::FolderFollower(const QString& folder, const QString& monitor, const Clock& clock, TimerSource& timers,
                               QObject* parent)
    : FolderSource(parent), m_folder(QDir(folder).absolutePath()), m_clock(clock),
      m_lineTimer(timers.makeTimer(false, [this] { reviewLine(); })),
      m_midnightTimer(timers.makeTimer(false, [this] { reviewDay(); }))
{
    m_state.monitor = monitor;
}

FolderFollower::~FolderFollower()
{
    if (m_historyThread.joinable())
        m_historyThread.join();
}

void FolderFollower::start()
{
    m_watch = std::make_unique<FolderWatch>(m_folder, this);
    if (!m_watch->isValid())
        sayOnce(QStringLiteral("cannot watch %1 (%2): appended records are not seen").arg(m_folder, m_watch->errorText()));
    connect(m_watch.get(), &FolderWatch::changed, this, &FolderFollower::nameChanged);
    connect(m_watch.get(), &FolderWatch::overflowed, this, [this] {
        inputsChanged();
        readToday();
        reviewLine();
    });
    for (const QString& name : {settingsFileName(), circuitsFileName(), tariffFileName()})
        m_watch->watchTarget(name);
    m_inputs = readFolderInputs(m_folder);
    for (const QString& text : m_inputs.problems)
        sayOnce(text);
    m_state.time = m_clock.now();
    reviewLine();
    startHistory();
}

void FolderFollower::reload()
{
    m_inputs = readFolderInputs(m_folder);
    for (const QString& text : m_inputs.problems)
        sayOnce(text);
    startHistory();
}

void FolderFollower::startHistory()
{
    if (m_historyThread.joinable())
        m_historyThread.join(); // a read begun before: at most a moment, and its result is dropped
    const quint64 generation = ++m_generation;
    const QDate day = m_day ? std::max(m_day->date(), m_clock.now().date()) : m_clock.now().date();
    m_historyThread = std::thread([this, generation, day, folder = m_folder, settings = m_inputs.settings,
                                   tariff = m_inputs.tariff] {
        const FolderHistory history = readFolderHistory(folder, day, settings, tariff);
        QMetaObject::invokeMethod(
            this, [this, generation, history, day] { historyRead(generation, history, day); }, Qt::QueuedConnection);
    });
}

void FolderFollower::historyRead(quint64 generation, const FolderHistory& history, const QDate& day)
{
    if (generation != m_generation)
        return;
    m_history = history;
    for (const QString& text : history.unreadable)
        sayOnce(QStringLiteral("cannot read %1").arg(text));
    m_loading = true;
    followDay(day, history.dayBefore);
    // The rest of today's log comes in slices; loaded() once it is all taken.
    reviewDay();
}

void FolderFollower::followDay(const QDate& day, const CountedRecords& dayBefore)
{
    m_dayTariff = m_inputs.tariff ? std::make_unique<Tariff>(*m_inputs.tariff) : nullptr;
    m_day = std::make_unique<FollowedDay>(m_inputs.settings, m_dayTariff.get(), day, dayBefore);
    const QString name = QDir(logPathOf(m_folder, day)).dirName();
    m_dayLogName = name;
    m_tail = std::make_unique<LogTail>(QDir(m_folder).filePath(name));
    m_latest = {};
    if (m_watch)
        m_watch->watchTarget(name);
    rebuildCircuits();
    armMidnight();
    readToday();
}

void FolderFollower::readToday()
{
    if (!m_tail || m_readQueued)
        return;
    const LogTail::Status status = m_tail->read(
        kBytesPerTurn, [this](const char* begin, const char* end) { takeLine(begin, end); },
        [this] {
            m_day->restart();
            m_latest = {};
        });
    const QString& name = m_dayLogName;
    if (status == LogTail::Status::Refused && !m_refusalSaid) {
        m_refusalSaid = true;
        emit problem(QStringLiteral("cannot read %1 (%2): it is not followed until it is a plain file again")
                         .arg(name, fileProblemText(m_tail->errorNumber())));
    }
    if (status != LogTail::Status::Refused)
        m_refusalSaid = false; // a new refusal is said again
    if (status == LogTail::Status::More) {
        m_readQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_readQueued = false;
            readToday();
        });
        return;
    }
    if (m_loading) {
        m_loading = false;
        rebuildCircuits();
        m_state.time = m_clock.now();
        if (!m_loadedSent) {
            m_loadedSent = true;
            emit loaded();
        } else {
            emit circuitsChanged();
        }
        reviewLine();
    }
}

void FolderFollower::takeLine(const char* begin, const char* end)
{
    const auto taken = m_day->take(begin, end);
    if (!taken)
        return;
    CircuitState* circuit = circuitOf(taken->unit);
    const bool newCircuit = !circuit;
    if (taken->drawn)
        m_latest[std::size_t(taken->unit)] = *taken;
    if (m_loading) {
        if (taken->drawn && (!m_lastReadingAt.isValid() || taken->time > m_lastReadingAt))
            m_lastReadingAt = taken->time;
        return; // the state is built once the log is read
    }
    if (newCircuit) {
        rebuildCircuits();
        emit circuitsChanged();
        circuit = circuitOf(taken->unit);
    }
    refreshCircuit(*circuit);
    if (!taken->drawn)
        return;
    m_state.time = m_clock.now();
    m_lastReadingAt = m_state.time;
    // A reading ends a no-data spell (unless the holder says so itself: its own rewrite of the
    // lock file tells when that ends); whether a program logs at all, and whether it waits for
    // its device, is told by the lock file's own events, so a folder written without the lock
    // costs no look at it per record.
    if (m_state.line == FolderLine::NoData && !(m_heldLine && m_heldLine->phase == HeldLineState::Phase::NoData))
        reviewLine();
    else if (m_state.line == FolderLine::Up && (!m_lineTimer->isActive() || m_lineTimerStarted.msecsTo(m_state.time) >= 1000))
        startLineTimer(kNoDataAfterMs); // again at most once a second, however fast readings come
    emit readingTaken(taken->unit);
}

void FolderFollower::nameChanged(const QString& name)
{
    if (m_tail && name == m_dayLogName) {
        readToday();
        return;
    }
    if (name == LoggingLock::fileName()) {
        reviewLine();
        return;
    }
    if (isFolderInputName(name)) {
        inputsChanged();
        return;
    }
    if (name.startsWith(QLatin1String("Mains")))
        reviewDay(); // the new day's log, made by the logging program at midnight
}

void FolderFollower::inputsChanged()
{
    if (m_watch)
        for (const QString& name : {settingsFileName(), circuitsFileName(), tariffFileName()})
            m_watch->watchTarget(name);
    FolderInputs inputs = readFolderInputs(m_folder);
    for (const QString& text : inputs.problems)
        sayOnce(text);
    const bool recount = !sameSettings(inputs.settings, m_inputs.settings) || inputs.tariffText != m_inputs.tariffText
        || bool(inputs.tariff) != bool(m_inputs.tariff);
    const bool renamed = inputs.circuits.names != m_inputs.circuits.names;
    m_inputs = std::move(inputs);
    if (recount) {
        startHistory();
        return;
    }
    if (renamed && m_day) {
        rebuildCircuits();
        emit circuitsChanged();
    }
}

void FolderFollower::rebuildCircuits()
{
    if (!m_day)
        return;
    std::vector<CircuitState> circuits;
    for (int u = 1; u <= 15; ++u) {
        if (!m_history.hasRecords[std::size_t(u)] && !m_day->unit(u).hasRecords && m_inputs.circuits.of(u).isEmpty())
            continue;
        CircuitState circuit;
        circuit.unit = u;
        refreshCircuit(circuit);
        circuits.push_back(circuit);
    }
    m_state.circuits = std::move(circuits);
}

CircuitState* FolderFollower::circuitOf(int unit)
{
    for (CircuitState& circuit : m_state.circuits)
        if (circuit.unit == unit)
            return &circuit;
    return nullptr;
}

void FolderFollower::refreshCircuit(CircuitState& circuit)
{
    const int u = circuit.unit;
    const UnitEnergy& today = m_day->unit(u);
    circuit.name = m_inputs.circuits.of(u);
    circuit.energyKwh = m_floor.show(u, m_history.loggedKwh[std::size_t(u)] + today.loggedKwHours);
    circuit.todayKwh = today.loggedKwHours;
    circuit.todayCost = today.tariffCost;
    const auto& latest = m_latest[std::size_t(u)];
    circuit.hasReading = bool(latest);
    circuit.powerW = latest ? latest->powerW : 0;
    circuit.currentA = latest ? latest->amps : 0;
    circuit.lastReading = latest ? latest->time : QDateTime();
}

void FolderFollower::holdEnergyAtLeast(int unit, double kwh)
{
    m_floor.holdAtLeast(unit, kwh);
    if (m_day)
        if (CircuitState* circuit = circuitOf(unit))
            refreshCircuit(*circuit);
}

void FolderFollower::reviewDay()
{
    if (!m_day)
        return;
    const QDate today = m_clock.now().date();
    if (today <= m_day->date()) {
        armMidnight();
        return;
    }
    // The day just ended is taken to its end (as far as a day's log can reach: what a file
    // has beyond that is no day's records), then joins the history.
    for (std::size_t taken = 0; taken < kLongestDayLog; taken += kBytesPerTurn)
        if (m_tail->read(kBytesPerTurn, [this](const char* b, const char* e) { takeLine(b, e); },
                         [this] { m_day->restart(); })
            != LogTail::Status::More)
            break;
    for (int u = 1; u <= 15; ++u) {
        m_history.loggedKwh[std::size_t(u)] += m_day->unit(u).loggedKwHours;
        m_history.hasRecords[std::size_t(u)] = m_history.hasRecords[std::size_t(u)] || m_day->unit(u).hasRecords;
    }
    const CountedRecords dayBefore = today == m_day->date().addDays(1) ? m_day->last() : CountedRecords{};
    const bool loading = m_loading;
    followDay(today, dayBefore);
    if (!loading && !m_loading) {
        m_state.time = m_clock.now();
        emit dayChanged();
    }
}

void FolderFollower::armMidnight()
{
    const QDateTime now = m_clock.now();
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
    // A second past midnight: the logging program has begun the new day's log by then or soon after.
    const qint64 ms = std::clamp<qint64>(now.msecsTo(midnight) + 1000, 1000, 24 * 3600 * 1000);
    m_midnightTimer->start(int(ms));
}

void FolderFollower::reviewLine()
{
    const QDateTime now = m_clock.now();
    const LockHolder holder = lockHolderOf(m_folder);
    if (!holder.held) {
        m_holderSince = QDateTime();
        m_heldLine.reset();
        m_lineTimer->stop();
        setLine(FolderLine::Idle, QString());
        return;
    }
    if (!m_holderSince.isValid())
        m_holderSince = now;
    // The holder says when it waits for its device, which no record can tell. When it says
    // its line is up again, the quiet time counts from then, not from the last record before.
    const bool saysUpAgain = holder.line && holder.line->phase == HeldLineState::Phase::Up
        && (!m_heldLine || m_heldLine->phase != HeldLineState::Phase::Up);
    m_heldLine = holder.line;
    if (saysUpAgain)
        m_holderSince = now;
    if (holder.line && holder.line->isWaiting()) {
        m_lineTimer->stop();
        const QString& device = holder.line->device;
        setLine(FolderLine::Waiting, holder.line->phase == HeldLineState::Phase::WaitingForReturn
                                         ? waitingText(device) : waitingToOpenText(device));
        return;
    }
    QDateTime since = m_holderSince;
    if (m_lastReadingAt.isValid() && m_lastReadingAt > since)
        since = m_lastReadingAt;
    const qint64 quiet = since.msecsTo(now);
    const bool saysNoData = holder.line && holder.line->phase == HeldLineState::Phase::NoData;
    if (quiet < kNoDataAfterMs && !saysNoData) {
        startLineTimer(kNoDataAfterMs - quiet);
        setLine(FolderLine::Up, QString());
        return;
    }
    startLineTimer(60 * 1000); // the minutes of the text go on counting
    // A holder says so once no packet came for two minutes by its own count.
    const qint64 minutes = saysNoData ? std::max(quiet, kNoDataAfterMs) / 60000 : quiet / 60000;
    setLine(FolderLine::NoData, noDataText(holder.holderLine, minutes));
}

void FolderFollower::startLineTimer(qint64 ms)
{
    m_lineTimerStarted = m_clock.now();
    m_lineTimer->start(int(ms));
}

void FolderFollower::setLine(FolderLine line, const QString& text)
{
    if (line == m_state.line && text == m_state.lineText)
        return;
    m_state.line = line;
    m_state.lineText = text;
    m_state.time = m_clock.now();
    if (m_loadedSent) // loaded() comes before any other signal; the state holds the line already
        emit lineChanged();
}

void FolderFollower::sayOnce(const QString& text)
{
    if (m_said.contains(text))
        return;
    m_said.insert(text);
    emit problem(text);
}

} // namespace corvane
