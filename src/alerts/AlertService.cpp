/*
 * Drives an AlertEvaluator from three sides: readings of the followed source, a timer for what
 * falls due by time alone, and changes of the rules or circuit names file. The events it returns
 * go through deliver() to the sinks in the order these were added, and arm() then sets the timer
 * for the next deadline. start() creates the evaluator and connects the signals; until it has
 * succeeded, rules() and active() are empty and checkClock() and rereadRules() do nothing.
 */
#include "alerts/AlertService.h"

#include "follow/FolderSource.h"

#include <QDir>

#include <sys/stat.h>

#include <algorithm>

namespace corvane {

namespace {

// The longest the timer sleeps: a wall clock set forward, or a machine woken from suspend,
// is noticed within this.
constexpr qint64 kLongestWaitMs = 60 * 1000;

AlertReading readingOf(const CircuitState& circuit)
{
    return {circuit.unit, circuit.lastReading, circuit.powerW, circuit.todayKwh, circuit.todayCost};
}

} // namespace

// The source and the clock are held by reference and must outlive the service.
AlertService::AlertService(FolderSource& source, QString folder, const Clock& clock, std::function<void(const QString&)> note,
                           TimerSource& timers, QObject* parent)
    : QObject(parent), m_source(source), m_folder(std::move(folder)), m_clock(clock), m_note(std::move(note)),
      m_timer(timers.makeTimer(false, [this] { checkClock(); }))
{
}

AlertService::~AlertService() = default;

void AlertService::addSink(AlertSink* sink) { m_sinks.push_back(sink); }

const AlertRules& AlertService::rules() const
{
    // The function returns a reference, so the empty set needs an object that outlives the call.
    static const AlertRules none;
    return m_evaluator ? m_evaluator->rules() : none;
}

std::vector<ActiveAlert> AlertService::active() const { return m_evaluator ? m_evaluator->active() : std::vector<ActiveAlert>{}; }

// If stat() fails the stamp stays at its defaults, so a file that appears or vanishes compares as
// changed. The inode tells a file renamed over the old one apart even when size and time agree.
AlertService::FileStamp AlertService::stampOf(const QString& name) const
{
    struct stat st {};
    FileStamp stamp;
    if (::stat(QFile::encodeName(QDir(m_folder).filePath(name)).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.inode = qint64(st.st_ino);
    return stamp;
}

std::optional<QString> AlertService::start()
{
    // Stamped before the files are read: a write landing in between leaves an outdated stamp, and
    // the next rereadRules() notices it. Stamping afterwards would hide that write.
    m_rulesStamp = stampOf(alertsFileName());
    m_namesStamp = stampOf(circuitsFileName());
    const AlertRulesRead read = readAlertRules(m_folder);
    if (read.status == AlertRulesRead::Status::Failed)
        return read.problem;
    // A missing file gets here too, with no rules. The folder is watched all the same, so a file
    // made later is picked up.
    m_evaluator = std::make_unique<AlertEvaluator>(read.rules, m_clock.now());

    connect(&m_source, &FolderSource::loaded, this, &AlertService::onLoaded);
    connect(&m_source, &FolderSource::readingTaken, this, &AlertService::onReading);
    connect(&m_source, &FolderSource::circuitsChanged, this, &AlertService::rereadRules);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &AlertService::rereadRules);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &AlertService::rereadRules);
    watchFiles();
    announceRules();
    arm();
    return std::nullopt;
}

void AlertService::watchFiles()
{
    // The folder tells of a file made, removed or renamed over (as editors save); the file
    // itself of a change written in place.
    if (!m_watcher.directories().contains(m_folder))
        m_watcher.addPath(m_folder);
    const QString rulesPath = QDir(m_folder).filePath(alertsFileName());
    // QFileSystemWatcher drops a file that is removed or replaced, so rereadRules() calls this
    // again after each change to add the path back.
    if (m_rulesStamp.exists && !m_watcher.files().contains(rulesPath))
        m_watcher.addPath(rulesPath);
}

void AlertService::onLoaded()
{
    // Today's latest reading of each circuit, oldest first, as if it had just been taken: a
    // budget passed before the start tells at once. Their arrival is their own time, so a
    // start does not count as a reading for no data. A day gone by has no alert to give now.
    const QDate today = m_clock.now().date();
    std::vector<CircuitState> circuits;
    for (const CircuitState& circuit : m_source.state().circuits)
        if (circuit.hasReading && circuit.lastReading.isValid() && circuit.lastReading.date() == today)
            circuits.push_back(circuit);
    std::stable_sort(circuits.begin(), circuits.end(),
                     [](const CircuitState& a, const CircuitState& b) { return a.lastReading < b.lastReading; });
    // Gathered first and delivered together, so these readings cause at most one activeChanged().
    std::vector<AlertEvent> events;
    for (const CircuitState& circuit : circuits)
        for (AlertEvent& event : m_evaluator->take(readingOf(circuit), circuit.lastReading))
            events.push_back(std::move(event));
    deliver(events);
    // Judges the time gone by since those readings, and arms the timer.
    checkClock();
}

void AlertService::onReading(int unit)
{
    for (const CircuitState& circuit : m_source.state().circuits) {
        if (circuit.unit == unit && circuit.hasReading) {
            deliver(m_evaluator->take(readingOf(circuit), m_clock.now()));
            break;
        }
    }
    // A reading can move the next deadline without firing anything, so the timer is set again even
    // when there was no event.
    arm();
}

void AlertService::checkClock()
{
    if (!m_evaluator)
        return;
    deliver(m_evaluator->tick(m_clock.now()));
    arm();
}

int AlertService::msToNextCheck() const { return m_timer->isActive() ? m_waitMs : -1; }

// Needs the evaluator to exist, which its callers see to.
void AlertService::arm()
{
    const auto deadline = m_evaluator->nextDeadline();
    if (!deadline) {
        m_timer->stop();
        return;
    }
    // An overdue deadline gives 0 and is checked at once. One five minutes away gives 60000;
    // checkClock() then finds the time left and arms again until it is reached. The upper bound
    // also keeps the value within an int.
    m_waitMs = int(std::clamp<qint64>(m_clock.now().msecsTo(*deadline), 0, kLongestWaitMs));
    m_timer->start(m_waitMs);
}

void AlertService::deliver(const std::vector<AlertEvent>& events)
{
    for (const AlertEvent& event : events)
        for (AlertSink* sink : m_sinks)
            sink->alert(event);
    if (!events.empty())
        emit activeChanged();
}

void AlertService::announceRules()
{
    const std::vector<ActiveAlert> now = active();
    for (AlertSink* sink : m_sinks)
        sink->rulesInForce(rules(), now);
}

void AlertService::rereadRules()
{
    if (!m_evaluator)
        return;
    const FileStamp rulesStamp = stampOf(alertsFileName());
    const FileStamp namesStamp = stampOf(circuitsFileName());
    // One save can raise several of the connected signals; the calls after the first find equal
    // stamps and stop here.
    if (rulesStamp == m_rulesStamp && namesStamp == m_namesStamp)
        return;
    // Stored before the read, so a version that fails is not read again until a file changes once
    // more.
    m_rulesStamp = rulesStamp;
    m_namesStamp = namesStamp;
    watchFiles();

    const AlertRulesRead read = readAlertRules(m_folder);
    if (read.status == AlertRulesRead::Status::Failed) {
        // Saving the same bad content again changes the stamp but neither of these, so nothing is
        // reported.
        if (read.problem != m_refusedProblem || read.bytes != m_refusedBytes)
            m_note(read.problem + QStringLiteral(" (the rules before stay in force)"));
        m_refusedProblem = read.problem;
        m_refusedBytes = read.bytes;
        return;
    }
    // Forgotten after a good read, so the same mistake made later is reported again.
    m_refusedProblem.clear();
    m_refusedBytes.clear();
    // Name and label are compared besides sameWatch() because they appear in messages. The line
    // number is not, so adding a comment line above the rules counts as no change; the comparison
    // goes by position, so reordering them does.
    const bool same = read.rules.size() == rules().size()
        && std::equal(read.rules.begin(), read.rules.end(), rules().begin(),
                      [](const AlertRule& a, const AlertRule& b) { return a.sameWatch(b) && a.name == b.name && a.circuitLabel == b.circuitLabel; });
    if (same)
        return;
    // Events go out before the new rules are announced. In the other order AlertMqtt, on an event
    // for a dropped rule, would put a retained state back on the topic it had just emptied.
    deliver(m_evaluator->replaceRules(read.rules, m_clock.now()));
    m_note(QStringLiteral("%1 read again: %2 rules").arg(alertsFileName()).arg(read.rules.size()));
    announceRules();
    // Sent even if replaceRules() gave no events, a case in which deliver() stays silent.
    emit activeChanged();
    arm();
}

} // namespace corvane
