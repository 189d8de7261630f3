#include "live/LineKeeper.h"

#include "device/SerialPortMap.h"
#include "live/Acquisition.h"
#include "live/PortControl.h"
#include "logfile/LoggingLock.h"

#include <QCoreApplication>
#include <utility>

namespace corvane {

LineKeeper::LineKeeper(CorvaneModule& module, SerialLink& link, const Clock& clock, Acquisition& acquisition,
                       LiveView& view, TimerSource& timers, QObject* parent)
    : QObject(parent), m_module(module), m_link(link), m_clock(clock), m_acquisition(acquisition), m_view(view),
      m_watch(m_timing.watch), m_tick(timers.makeTimer(true, [this] { tick(); })),
      m_afterEnd(timers.makeTimer(false, [this] { settleAfterEnd(); }))
{
    m_deviceWatch.setIntervalMs(m_timing.lookMs);
    connect(&m_deviceWatch, &DeviceWatch::present, this, &LineKeeper::devicePresent);
    connect(&m_link, &SerialLink::failed, this, &LineKeeper::lineFailed);
    connect(&m_link, &SerialLink::readyRead, this, &LineKeeper::charactersArrived);
    connect(&m_acquisition, &Acquisition::ended, this, &LineKeeper::acquisitionEnded);
    connect(&m_acquisition, &Acquisition::phaseChanged, this, [this](Acquisition::Phase phase) {
        if (phase == Acquisition::Phase::Polling)
            portOpened();
    });
    connect(&m_acquisition, &Acquisition::logHeld, this, &LineKeeper::logHeld);
    connect(&m_acquisition, &Acquisition::logFree, this, &LineKeeper::logFree);
    connect(&m_acquisition, &Acquisition::lineOutruns, this, [this] {
        emit lineEvent({LineEvent::Kind::Outrun,
                        QStringLiteral("The line brings readings faster than they can be logged: the port is read "
                                       "only as fast as they are logged, and the rest wait on the line")});
    });
    connect(&m_acquisition, &Acquisition::packetTaken, this, [this] {
        m_watch.packetSeen(m_clock.now());
        publish();
    });
}

LineKeeper::~LineKeeper() = default;

void LineKeeper::setTiming(const LineKeeperTiming& timing)
{
    m_timing = timing;
    m_watch = LineWatch(timing.watch);
    if (m_tick->isActive())
        m_tick->start(timing.tickMs);
    m_deviceWatch.setIntervalMs(timing.lookMs);
}

void LineKeeper::enter(State next)
{
    m_state = next;
    m_afterEnd->stop();
    if (next == State::Waiting)
        m_deviceWatch.watch(m_device);
    else
        m_deviceWatch.stop();
    if (next == State::Stopped)
        m_tick->stop();
    else if (!m_tick->isActive())
        m_tick->start(m_timing.tickMs);
}

void LineKeeper::start()
{
    if (m_acquisition.isRunning())
        return;
    // The port number first, as OpenPort sets it first, so the link names the device this
    // Start is about; and the folder's lock before the routine can log.
    m_link.setPortNumber(m_module.ComPort);
    rememberDevice();
    takeFolderLock();
    m_heldStart.reset();
    m_watch.started(m_clock.now(), portLabel(), lineBaud());
    enter(State::Running);
    m_acquisition.start();
    publish();
}

void LineKeeper::stop()
{
    const bool openedWhileWaiting = m_state == State::Waiting && m_link.isOpen();
    enter(State::Stopped);
    if (openedWhileWaiting) {
        try {
            ClosePort(m_link);
        } catch (const RuntimeError&) {
            // Closing a port nobody reads from cannot lose anything.
        }
    }
    m_watch.stopped();
    m_heldStart.reset();
    m_logHeldText.clear();
    publish();
    m_lock.reset();
    m_folderHolder.clear();
}

void LineKeeper::releaseFolderLock()
{
    m_lock.reset();
    m_folderHolder.clear();
}

void LineKeeper::lineFailed()
{
    // While waiting, a reopened port that dies before it has said anything is the same outage.
    if (m_state != State::Running)
        return;
    m_watch.lost(m_clock.now(), waitLabel());
    enter(State::Waiting);
    publish();
}

void LineKeeper::acquisitionEnded()
{
    // The routine reports a lost line before the link's own signal may have reached the keeper:
    // look at what ended it once that signal has been handled.
    if (m_state == State::Running)
        m_afterEnd->start(0);
}

void LineKeeper::settleAfterEnd()
{
    if (m_state != State::Running || m_acquisition.isRunning())
        return;
    if (!m_link.isOpen()) {
        // The port could not be opened (reported by the routine): wait for it to come.
        m_watch.waitingFor(m_clock.now(), waitLabel());
        enter(State::Waiting);
        publish();
        return;
    }
    // A failure of the routine's own, with the line still open: nothing to wait for.
    enter(State::Stopped);
    m_watch.stopped();
    publish();
    emit endedAfterError();
}

void LineKeeper::devicePresent()
{
    if (m_state != State::Waiting || m_link.isOpen())
        return;
    try {
        OpenPort(m_link, m_module);
    } catch (const RuntimeError&) {
        // Still settling, or held by another program: the next look tries again, unreported,
        // since this outage has been reported once already.
        return;
    }
    // Open; the device has answered once characters come (charactersArrived).
}

void LineKeeper::charactersArrived()
{
    if (m_state != State::Waiting || !m_link.isOpen())
        return;
    enter(State::Running);
    rememberDevice();
    m_watch.resumed(m_clock.now());
    publish();
    // As a Start does: fresh per-unit tables, then the characters waiting are the first read.
    m_acquisition.start();
}

void LineKeeper::tick()
{
    m_watch.tick(m_clock.now());
    publish();
}

void LineKeeper::portOpened()
{
    // The routine has opened the port and polls: now "Logging ..." is true.
    if (m_heldStart && m_link.isOpen())
        emit lineEvent(*std::exchange(m_heldStart, std::nullopt));
}

QString LineKeeper::stripText() const { return m_logHeldText.isEmpty() ? m_watch.stripText() : m_logHeldText; }

void LineKeeper::logHeld(const QString& fileName)
{
    m_logHeldText = fileName + QStringLiteral(" is locked by another program: the readings wait \u2026");
    emit lineEvent({LineEvent::Kind::LogHeld, fileName + QStringLiteral(" is locked by another program: the readings "
                                                                         "wait, in order, and are logged when it is free")});
    publish();
}

void LineKeeper::logFree(const QString& fileName)
{
    m_logHeldText.clear();
    emit lineEvent({LineEvent::Kind::LogFree, fileName + QStringLiteral(" is free again: logging goes on")});
    publish();
}

void LineKeeper::publish()
{
    for (LineEvent& event : m_watch.takeEvents()) {
        if (event.kind == LineEvent::Kind::Started && !m_link.isOpen()) {
            m_heldStart = std::move(event);
            continue;
        }
        // A port that never opened since Start is not resumed: it starts logging.
        if (event.kind == LineEvent::Kind::Resumed && m_heldStart)
            continue;
        emit lineEvent(event);
    }
    const QString text = stripText();
    if (text != m_shownText) {
        m_shownText = text;
        m_view.showLineState(text);
    }
    sayLineInLock();
}

void LineKeeper::sayLineInLock()
{
    if (!m_lock || !m_lock->held())
        return;
    HeldLineState state;
    switch (m_watch.phase()) {
    case LinePhase::Idle:
        return; // stopped: the lock goes with it, or the routine's own failure is being told
    case LinePhase::Flowing:
        state.phase = HeldLineState::Phase::Up;
        break;
    case LinePhase::Silent:
        state.phase = HeldLineState::Phase::NoData;
        break;
    case LinePhase::Waiting:
        state.phase = m_watch.awaitsReturn() ? HeldLineState::Phase::WaitingForReturn : HeldLineState::Phase::WaitingToOpen;
        state.device = m_watch.awaitedDevice();
        break;
    }
    // Every packet comes through here: the file is written only when the state changes.
    if (m_saidInLock && *m_saidInLock == state)
        return;
    m_saidInLock = state;
    m_lock->sayLine(state);
}

void LineKeeper::rememberDevice()
{
    const QString device = m_link.deviceName();
    if (!device.isEmpty())
        m_device = device;
}

void LineKeeper::takeFolderLock()
{
    m_folderHolder.clear();
    m_saidInLock.reset();
    m_lock = std::make_unique<LoggingLock>(QCoreApplication::applicationName() + QStringLiteral(" pid ")
                                           + QString::number(QCoreApplication::applicationPid())
                                           + QStringLiteral(" on ") + m_device,
                                           &m_clock);
    // A lock that cannot be had (a read-only folder) is no reason not to log: the routine
    // reports what it cannot write itself.
    const LoggingLock::Taken taken = m_lock->take();
    if (taken == LoggingLock::Taken::HeldByOther) {
        m_folderHolder = m_lock->otherHolder();
        if (m_folderHolder.isEmpty())
            m_folderHolder = QStringLiteral("another program");
        emit folderShared(m_folderHolder);
    } else if (taken == LoggingLock::Taken::Failed && !m_lockRefusalSaid) {
        // A lock file that is not a file of its own is left alone; that is worth a word,
        // since another program starting here is then not told of this one.
        if (const auto why = lockFileRefusal(m_lock->errorNumber())) {
            m_lockRefusalSaid = true;
            emit folderLockRefused(*why);
        }
    }
}

QString LineKeeper::portLabel() const
{
    if (m_byPath)
        return m_device;
    if (m_serviceNames)
        return numberedPortName(m_module.ComPort) + QStringLiteral(" (") + m_device + QLatin1Char(')');
    return linePortLabel(m_module.ComPort, m_device);
}

QString LineKeeper::waitLabel() const { return m_serviceNames ? portLabel() : m_device; }

qint32 LineKeeper::lineBaud() const
{
    if (const qint32 speed = m_link.lineSpeed())
        return speed;
    const qint32 baud = baudFromTable(m_module.BaudRate);
    return baud ? baud : 2400; // a rate outside the table leaves the line at the one it had
}

} // namespace corvane
