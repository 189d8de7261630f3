#pragma once
// Pullin, the acquisition routine, as an event-driven state machine on the window thread.
//
// Its phase says where the routine stands; enter() is the one place it changes:
//
//   Idle --start()--> SettingUp --set-up done--> Polling
//   SettingUp / Polling --a step fails in retry mode--> Retrying --retry wait over--> back
//   Polling --today's log held by another program--> Retrying, as long as it is held
//   SettingUp / Polling / Retrying --stop()--> Idle (port closed)
//   any running phase --failure in report mode, line failure, retries used up--> EndedAfterError
//   EndedAfterError --stop()--> Idle (the port is left as it was)
//   EndedAfterError --resumeAfterError()--> SettingUp (a fresh set-up, as Start gives)
//   Polling --endProgramAfterPacket(), at the end of a packet--> ProgramEnded
//
// Entering Idle tells the view the routine has stopped (LiveView::showStopped), so the window
// shows Start again because the routine stopped, not the other way round.
//
// The set-up steps and the steps of one reading are tables (in Acquisition.cpp), each step
// with the note it leaves in ErrorContext and the recovery mode it runs in. A failed step is
// tried again from that same step, so the routine reads as the list of its steps.
//
// While polling, every arrival of characters and a tick of the clock run poll passes until
// nothing more is waiting or a few milliseconds have gone, then hand the thread back to the
// event loop. That return is where the window's handlers run (Stop, Clear Screen,
// calibration), so handlers only ever run between two steps of the routine, as they would at
// the yields of a polling loop, and a stop() from one of them takes effect at once.
#include "core/Clock.h"
#include "core/CorvaneModule.h"
#include "core/RuntimeError.h"
#include "core/Timers.h"
#include "device/PacketReader.h"
#include "device/SerialLink.h"
#include "live/Averaging.h"
#include "live/LiveView.h"
#include "logfile/DailyLog.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

namespace corvane {

struct AcquisitionTiming {
    int tickMs = 250;           // date line, minute label and marker follow the clock with no data
    int batchBudgetMs = 4;      // longest run of poll passes before the event loop gets a turn
    int gatherMs = 15;          // least time between two batches that arriving characters start
    int retryTries = 5;         // a step that keeps failing in retry mode is reported after these
    int retryIntervalMs = 200;  // wait between two tries of a failed step
    int minBlockWaitMs = 100;   // a block whose rest has not come within this (or four times its
                                // time on the line, if longer) is dropped
    int drainMs = 500;          // longest a drain() goes on while the line keeps bringing more
    int drainQuietMs = 50;      // a drain() ends once the line has had nothing for this long (the
                                // system hands characters on from the port a moment after they come)
};

class Acquisition : public QObject {
    Q_OBJECT
public:
    enum class Phase {
        Idle,            // not started, or stopped by stop()
        SettingUp,       // the set-up steps, from the first to opening the port
        Polling,         // poll passes: the clock on the window, packets off the line
        Retrying,        // a step failed in retry mode and waits to be tried again
        EndedAfterError, // a failure was reported; Stop is still shown until it is clicked
        ProgramEnded,    // endProgramAfterPacket() ended the whole program after a packet
    };

    Acquisition(CorvaneModule& module, SerialLink& link, const Clock& clock, LiveView& view,
                TimerSource& timers = eventLoopTimers(), QObject* parent = nullptr);
    ~Acquisition() override;

    void setTiming(const AcquisitionTiming& timing) { m_timing = timing; }
    const AcquisitionTiming& timing() const { return m_timing; }

    Phase phase() const { return m_phase; }
    // Setting up, polling or waiting to retry: the routine has not ended.
    bool isRunning() const;
    // Packets read off the line and not yet handled (one in hand, or queued behind it).
    bool hasUnhandledPackets() const;
    // The failure that ended the routine, while the phase is EndedAfterError.
    const std::optional<RuntimeError>& endingError() const { return m_endingError; }

    // The set-up, then polling until the routine ends. Returns once the set-up has run (or,
    // while a set-up step is being retried, at once). Nothing unless Idle or EndedAfterError.
    void start();
    // From EndedAfterError (Stop still shown): the whole set-up again, per-unit tables and
    // information labels cleared, the log probed and the port opened, then polling. False,
    // and nothing done, in any other phase.
    bool resumeAfterError();
    // Stop: from a running phase closes the port and drops the packets read but not handled;
    // from EndedAfterError leaves the port as it was. Either way the phase becomes Idle and
    // the view is told. Called between two steps (from a handler of the event loop).
    void stop();
    // Ends the whole program (LiveView::endProgram) after the packet now being handled, or
    // after the next one taken while polling. Cleared by start().
    void endProgramAfterPacket() { m_endAfterPacket = true; }

    // Before a Stop that must lose nothing already come (SIGTERM, SIGHUP): handles every
    // packet queued and every character the line holds already, in the usual batches, then
    // emits drained() once the line has been quiet for timing().drainQuietMs. At once when not
    // polling; after timing().drainMs at the most, for a line that keeps bringing more (the
    // record in hand is finished, the rest stays).
    void drain();

public slots:
    // Runs a poll pass (and whatever has arrived) at the next turn of the event loop, without
    // waiting for the next tick.
    void checkNow();

signals:
    // The routine has ended: stopped, reported a failure, or ended the program.
    void ended();
    void phaseChanged(corvane::Acquisition::Phase phase);
    // A time or reading packet has been taken from the line (whatever becomes of it then):
    // the line is working.
    void packetTaken();
    // Another program has held today's log locked for as long as the retries of a failed step
    // take (a second at the usual timing): the record in hand and the packets behind it wait,
    // in order, while the lock is tried again at every retry interval, for as long as it takes.
    // Said once a hold; logFree() follows when the record has gone in.
    void logHeld(const QString& fileName);
    void logFree(const QString& fileName);
    // The line brings packets faster than they are handled: the port is read only as fast as
    // they are taken. Once a run.
    void lineOutruns();
    // A drain() is over.
    void drained();

private:
    enum class Mode { Retry, Report };
    // What a failed step leads to.
    enum class AfterFailure { TryAgainNow, TryAgainLater, Reported };

    struct SetUpStep;
    struct ReadingStep;
    enum class ReadingDone { NotYet, Dropped, Displayed, LogHeld };

    // A packet taken off the line whose handling has not finished: a failed step of it is
    // tried again before the next packet is taken.
    struct TimeInHand {
        TimePacket packet;
    };
    struct ReadingInHand {
        AveragedReading averaged;
        std::size_t step = 0; // the next entry of the reading steps
    };
    using PacketInHand = std::variant<std::monostate, TimeInHand, ReadingInHand>;

    // The one place the phase changes; starts and stops the timers that belong to it.
    void enter(Phase next);

    // Set-up steps.
    void runSetUp();
    void nameTodaysLog();
    void probeTodaysLog();
    void prepareDisplay();
    void openThePort();

    // Poll passes.
    void scheduleBatch();
    void packetsArrived();
    void clockTicked();
    void turn();
    void runBatch();
    void pollHead();
    void takePacket(Packet packet);
    bool finishPacketInHand();
    bool finishTime(const TimeInHand& time);
    bool finishReading(ReadingInHand& reading);
    ReadingDone readingCaptions(ReadingInHand& reading);
    ReadingDone dateChange(ReadingInHand& reading);
    ReadingDone appendRecord(ReadingInHand& reading);
    ReadingDone display(ReadingInHand& reading);
    bool endOfPacketCheck();
    // timeText(now), made once a second.
    const QString& timeTextOf(const QDateTime& now);
    bool waitForTheLog();
    void finishDrain();
    void drainQuietOver();

    // Failures.
    AfterFailure fail(const RuntimeError& error);
    void retryWaitOver();
    void report(const RuntimeError& error);
    void lineFailed(const RuntimeError& error);

    CorvaneModule& m_module;
    SerialLink& m_link;
    const Clock& m_clock;
    LiveView& m_view;
    AcquisitionTiming m_timing;
    PacketReader m_reader;
    LogAppender m_log; // today's log, open while the routine runs

    Phase m_phase = Phase::Idle;
    Phase m_retryPhase = Phase::SettingUp; // where Retrying goes back to
    Mode m_mode = Mode::Retry;
    int m_tries = 0;
    int m_logHeldTries = 0; // tries of the record in hand that found today's log held
    std::size_t m_setUpStep = 0;
    PacketInHand m_inHand;
    std::optional<RuntimeError> m_endingError;
    bool m_endAfterPacket = false;

    std::unique_ptr<Timer> m_tick;       // active while Polling
    std::unique_ptr<Timer> m_continue;   // the next batch, while Polling
    std::unique_ptr<Timer> m_retryWait;  // active while Retrying
    std::unique_ptr<Timer> m_drainLimit; // the longest a drain() goes on
    std::unique_ptr<Timer> m_drainQuiet; // how long the line has had nothing, while draining
    bool m_draining = false;
    bool m_midStep = false; // runBatch() or enter() is on the stack: a run now would nest in it
    QElapsedTimer m_sinceBatch;

    // What the poll head last wrote, so an idle pass does not repaint the same texts.
    double m_shownMarker = -1e300;
    QString m_shownDateLine;
    int m_shownMinute = -1;
    qint64 m_timeTextSecond = 0; // the second m_timeText tells (floor of ms since the epoch / 1000)
    QString m_timeText;
    qint64 m_headSecond = -1; // the clock's second (ms since the epoch / 1000) pollHead last showed
    QString m_headDayName;    // and the day name it showed with it
};

} // namespace corvane
