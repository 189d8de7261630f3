/*
 * Runs one external process at a time for queued alerts and reports drops, failures and overruns
 * through m_note. alert() queues an event and starts it when nothing runs; the process's signals
 * then lead to finishRun(), which lets the process go and has runNext() take the next event or
 * emit becameIdle(). A non-null m_running marks a run under way, and the Qt event loop must turn
 * for its signals and the deadline to arrive.
 */
#include "alerts/AlertCommand.h"

#include "alerts/AlertMessages.h"
#include "alerts/AlertText.h"

#include <csignal>
#include <unistd.h>

namespace corvane {

namespace {

// The command runs in a process group of its own, so that a run stopped for taking too long
// ends with everything it started (a script's curl or mail) and leaves nothing holding the
// program's standard error.
void killGroup(QProcess* process)
{
    const qint64 pid = process->processId();
    // Without a process the pid is 0, and kill() with 0 would signal this program's own group.
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    process->kill();
}

} // namespace

std::optional<AlertCommandLine> splitAlertCommand(const QString& command)
{
    QStringList words = QProcess::splitCommand(command);
    if (words.isEmpty())
        return std::nullopt;
    AlertCommandLine line;
    line.program = words.takeFirst();
    line.arguments = words;
    return line;
}

QProcessEnvironment alertEnvironment(const AlertEvent& event, const QString& monitor, QProcessEnvironment base)
{
    // Inherited variables under this prefix that are not set below would otherwise reach the
    // command. keys() gives a separate list, so base may change in the loop.
    for (const QString& key : base.keys())
        if (key.startsWith(QLatin1String("CORVANE_ALERT_")))
            base.remove(key);
    const bool fired = event.change == AlertChange::Fired;
    base.insert(QStringLiteral("CORVANE_ALERT_NAME"), event.rule.name);
    base.insert(QStringLiteral("CORVANE_ALERT_ID"), event.rule.id);
    base.insert(QStringLiteral("CORVANE_ALERT_STATE"), fired ? QStringLiteral("fired") : QStringLiteral("cleared"));
    base.insert(QStringLiteral("CORVANE_ALERT_CIRCUIT"), alertCircuitWord(event.rule));
    // Watts go out whole, other units with three decimals: 1623.4 W gives 1623, a cost of 3.5
    // gives 3.500.
    base.insert(QStringLiteral("CORVANE_ALERT_FIGURE"), QString::number(event.figure, 'f', event.figureUnit == QLatin1String("W") ? 0 : 3));
    base.insert(QStringLiteral("CORVANE_ALERT_UNIT"), event.figureUnit);
    // ISODate writes no offset for a local time, so the time is first put on its own fixed offset.
    base.insert(QStringLiteral("CORVANE_ALERT_TIME"), event.time.toOffsetFromUtc(event.time.offsetFromUtc()).toString(Qt::ISODate));
    base.insert(QStringLiteral("CORVANE_ALERT_TEXT"), alertSentence(event));
    base.insert(QStringLiteral("CORVANE_ALERT_CONDITION"), event.rule.condition);
    base.insert(QStringLiteral("CORVANE_MONITOR"), monitor);
    return base;
}

AlertCommand::AlertCommand(AlertCommandLine command, QString monitor, std::function<void(const QString&)> note, int timeoutMs,
                           QObject* parent)
    : QObject(parent), m_command(std::move(command)), m_monitor(std::move(monitor)), m_note(std::move(note)), m_timeoutMs(timeoutMs)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (!m_running)
            return;
        // Set before the kill, whose effect onFinished() would otherwise report as an end by a
        // signal.
        m_timedOut = true;
        killGroup(m_running);
    });
}

AlertCommand::~AlertCommand()
{
    if (m_running) {
        // Without this, the wait below could deliver finished() and start the next queued alert
        // during destruction.
        m_running->disconnect(this);
        killGroup(m_running);
        m_running->waitForFinished(1000);
        delete m_running;
    }
}

bool AlertCommand::idle() const { return !m_running && m_waiting.empty(); }

void AlertCommand::alert(const AlertEvent& event)
{
    // The running alert is not in m_waiting, so up to 17 are held: one running and 16 waiting.
    if (m_waiting.size() >= kQueueLimit) {
        m_note(QStringLiteral("The alert command is busy and %1 alerts wait: %2 is dropped")
                   .arg(m_waiting.size())
                   .arg(journalSafe(alertSentence(event))));
        return;
    }
    m_waiting.push_back(event);
    if (!m_running)
        runNext();
}

void AlertCommand::runNext()
{
    if (m_waiting.empty()) {
        emit becameIdle();
        return;
    }
    const AlertEvent event = std::move(m_waiting.front());
    m_waiting.pop_front();
    m_running = new QProcess(this);
    m_runningName = event.rule.name;
    m_timedOut = false;
    m_running->setProgram(m_command.program);
    m_running->setArguments(m_command.arguments);
    m_running->setProcessEnvironment(alertEnvironment(event, m_monitor, QProcessEnvironment::systemEnvironment()));
    m_running->setStandardInputFile(QProcess::nullDevice());
    m_running->setStandardOutputFile(QProcess::nullDevice());
    m_running->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_running->setChildProcessModifier([] { ::setpgid(0, 0); });
    connect(m_running, &QProcess::finished, this, &AlertCommand::onFinished);
    connect(m_running, &QProcess::errorOccurred, this, &AlertCommand::onError);
    // The timer goes first because start() may report a failure at once: finishRun() then stops
    // it, and a later start would leave it running without its process. Nothing may use m_running
    // after start(), as it may by then be null or another run.
    m_deadline.start(m_timeoutMs);
    m_running->start(QIODevice::ReadOnly);
}

void AlertCommand::onFinished(int exitCode, QProcess::ExitStatus status)
{
    const QString name = journalSafe(m_runningName);
    if (m_timedOut)
        m_note(QStringLiteral("The alert command for %1 took longer than %2 and was stopped").arg(name, durationText(m_timeoutMs)));
    else if (status == QProcess::CrashExit)
        m_note(QStringLiteral("The alert command for %1 ended by a signal").arg(name));
    else if (exitCode != 0)
        m_note(QStringLiteral("The alert command for %1 ended with status %2").arg(name).arg(exitCode));
    finishRun();
}

void AlertCommand::onError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return; // a crash or a kill ends in finished()
    // No finished() follows a failed start, so the run is ended here, after the error text is read
    // from the process.
    m_note(QStringLiteral("The alert command %1 could not be started: %2").arg(journalSafe(m_command.program), m_running->errorString()));
    finishRun();
}

void AlertCommand::finishRun()
{
    m_deadline.stop();
    // This runs inside a signal of the process, so deletion waits for the event loop, and no
    // further signal may end the next run.
    m_running->disconnect(this);
    m_running->deleteLater();
    m_running = nullptr;
    runNext();
}

} // namespace corvane
