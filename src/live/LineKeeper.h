#pragma once
// Keeps an acquisition going through an unplugged cable, and says what the line is doing.
//
// The acquisition routine reports a failed line once and ends with Stop still shown. From there the keeper watches for the device and, once it answers again (the
// port reopens and characters arrive), starts the routine afresh: the same set-up as a
// Start, so the per-unit tables are cleared and no interval is averaged across the gap,
// and the waiting characters are the first it reads. A device that opens but dies again
// before it has sent anything is the same outage: nothing more is reported. A Start whose
// port cannot be opened is reported once by the routine and then waited for the same way.
// Stop ends the waiting at any moment.
//
// From Start to Stop it holds the folder's logging lock (CorvaneLogging.lock), which names
// this program to another that starts logging in the same folder, and says there, whenever
// it changes, what the line is doing (up, no data, waiting for the device), so a follower of
// the folder can say what the strip says.
//
// Its state, changed only in enter():
//
//   Stopped --start()--> Running --line lost, or the port never opened--> Waiting
//   Waiting --the device answers (characters arrive)--> Running (the routine started afresh)
//   Running --the routine's own failure, the line still open--> Stopped (endedAfterError)
//   any --stop()--> Stopped
//
// The strip text and the events come from LineWatch; the window shows the one (through its
// view), the headless logger prints the other. A daily log held locked by another program
// for a while is said the same way, once, and again when it is free.
#include "core/Clock.h"
#include "core/CorvaneModule.h"
#include "core/Timers.h"
#include "device/DeviceWatch.h"
#include "device/SerialLink.h"
#include "live/LineWatch.h"
#include "live/LiveView.h"
#include "logfile/LockText.h"

#include <QObject>
#include <memory>
#include <optional>

namespace corvane {

class Acquisition;
class LoggingLock;

struct LineKeeperTiming {
    LineWatchTiming watch;
    int tickMs = 1000;  // how often the silence is measured
    int lookMs = 1000;  // how often a lost device is looked for (a folder change looks sooner)
};

class LineKeeper : public QObject {
    Q_OBJECT
public:
    enum class State {
        Stopped, // not started, stopped, or ended by a failure that is not the line's
        Running, // the routine runs (or has just ended and is being looked at)
        Waiting, // the line is lost or never opened: the device is looked for
    };

    // The strip's text goes to view, the window the acquisition writes to.
    LineKeeper(CorvaneModule& module, SerialLink& link, const Clock& clock, Acquisition& acquisition,
               LiveView& view, TimerSource& timers = eventLoopTimers(), QObject* parent = nullptr);
    ~LineKeeper() override;

    void setTiming(const LineKeeperTiming& timing);
    // The port was named by its device path, not by COM1/COM2: the texts name the path alone.
    void setChosenByPath(bool byPath) { m_byPath = byPath; }
    // The texts of a program without a window name a numbered port one way throughout,
    // "Com 1 (/dev/ttyS0)", where the strip says "COM1 (/dev/ttyS0)" and waits for the device.
    void setServiceNames(bool service) { m_serviceNames = service; }

    // The Start command's routine: starts the acquisition and watches its line.
    void start();
    // Stop: back to Stopped from any state. A port the keeper opened while waiting is closed;
    // the routine is stopped by its own stop(), which closes its port.
    void stop();
    // The program ends at once (Quit, or SIGTERM at a desktop's logout): the folder's lock is
    // let go, its file saying so, and nothing else is touched.
    void releaseFolderLock();

    State state() const { return m_state; }
    bool isActive() const { return m_state != State::Stopped; }
    bool isWaiting() const { return m_state == State::Waiting; }
    // The line's text, or while today's log is held by another program, that.
    QString stripText() const;
    // The device watched for, as the texts name it.
    QString device() const { return m_device; }
    // Another program logging in this folder, as its lock file names it ("corvane-logger pid
    // 1234 on /dev/ttyUSB0"), when this Start found the folder's logging lock held; else empty.
    QString folderHolder() const { return m_folderHolder; }

signals:
    void lineEvent(const LineEvent& event);
    // The routine ended after a failure that is not the line's (a log that cannot be written):
    // the port is left as it was and nothing is waited for.
    void endedAfterError();
    // This Start found another program logging in the folder (folderHolder() names it). Both
    // log: each append locks the day's file, so records stay whole.
    void folderShared(const QString& holder);
    // The folder's lock file is a link, a folder or a second name of another file: this
    // program logs without the lock, and says so once (why tells which it is).
    void folderLockRefused(const corvane::RuntimeError& why);

private:
    // The one place the state changes; starts and stops the timers and the device watch that
    // belong to it.
    void enter(State next);
    void lineFailed();
    void acquisitionEnded();
    void settleAfterEnd();
    void devicePresent();
    void charactersArrived();
    void tick();
    void publish();
    void sayLineInLock();
    void rememberDevice();
    qint32 lineBaud() const;
    void takeFolderLock();
    void portOpened();
    void logHeld(const QString& fileName);
    void logFree(const QString& fileName);
    QString portLabel() const;
    QString waitLabel() const;

    CorvaneModule& m_module;
    SerialLink& m_link;
    const Clock& m_clock;
    Acquisition& m_acquisition;
    LiveView& m_view;
    LineKeeperTiming m_timing;
    LineWatch m_watch;
    DeviceWatch m_deviceWatch;
    std::unique_ptr<Timer> m_tick;     // the silence measured, while not Stopped
    std::unique_ptr<Timer> m_afterEnd; // a look at what ended the routine, once its signals are in
    QString m_device;
    QString m_shownText;
    QString m_logHeldText; // while another program holds today's log locked
    QString m_folderHolder;
    std::unique_ptr<LoggingLock> m_lock; // held from Start to Stop
    std::optional<HeldLineState> m_saidInLock; // the line state the lock file says now
    std::optional<LineEvent> m_heldStart; // "Logging ...", kept back until the port is open
    bool m_byPath = false;
    bool m_serviceNames = false;
    bool m_lockRefusalSaid = false;
    State m_state = State::Stopped;
};

} // namespace corvane
