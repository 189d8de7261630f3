#pragma once
// Follows a data folder read-only: takes the daily logs that corvane or corvane-logger write
// there, as they grow, and keeps every circuit's state (FolderState) from them. It opens
// nothing for writing, creates nothing and takes no lock, so it works beside whichever
// program logs there, or none.
//
// Threads: everything here runs on the thread the follower lives on (the program's main
// thread), driven by the folder's inotify events and two timers, except the reading of the
// days before today, which is pure work on the logs (readFolderHistory) run on a thread of
// its own and handed back to the main thread as a queued call. The clock and the timers are
// injected: the timers call reviewLine() and reviewDay(), and a test moves both on at once.
//
// What it takes:
// - At start (and after reload()), the settings, circuit names and tariff, then every day
//   before today for the lifetime energy, then today's log; loaded() once that is done.
// - Each whole line appended to today's log, as FolderWatch tells of it; a torn last line
//   waits for its end. A log replaced or cut shorter is read again from its start; a log
//   that becomes a pipe, a device, a folder or a link to nothing is not opened (said once)
//   until it is a plain file again. A large append is read in bounded slices, one per turn
//   of the event loop.
// - At midnight by the clock, the new day's log; the day just ended joins the history.
// - The line: a program holding the folder's logging lock and readings within two minutes
//   is Up; holding it without a reading for two minutes (or saying in the lock file that no
//   packet came for that long) is NoData; saying there that it waits for its device is
//   Waiting, with the strip's text; no holder is Idle. The lock file is read (never locked,
//   written or made) only when the folder's watch tells it changed, and at the line's timer.
#include "core/Clock.h"
#include "core/Timers.h"
#include "follow/EnergyFloor.h"
#include "follow/FolderHistory.h"
#include "follow/FolderInputs.h"
#include "follow/FolderSource.h"
#include "follow/FollowedDay.h"
#include "follow/LogTail.h"
#include "logfile/LockText.h"

#include <QSet>

#include <array>
#include <memory>
#include <optional>
#include <thread>

namespace corvane {

class FolderWatch;

class FolderFollower final : public FolderSource {
    Q_OBJECT
public:
    static constexpr qint64 kNoDataAfterMs = 120 * 1000;
    static constexpr std::size_t kBytesPerTurn = 1024 * 1024;
    // A day of records every second from fifteen units is some 50 MiB.
    static constexpr std::size_t kLongestDayLog = 64 * kBytesPerTurn;

    FolderFollower(const QString& folder, const QString& monitor, const Clock& clock,
                   TimerSource& timers = eventLoopTimers(), QObject* parent = nullptr);
    ~FolderFollower() override;

    // Begins following. Call once, from the event loop's thread.
    void start();
    // Reads the settings, names and tariff again and all the logs with them.
    void reload();

    const FolderState& state() const override { return m_state; }
    void holdEnergyAtLeast(int unit, double kwh) override;
    bool isLoaded() const { return m_loadedSent; }
    const QString& folder() const { return m_folder; }

    // Let the clock tell: the line's no-data time, and the move to a new day's log.
    void reviewLine();
    void reviewDay();

signals:
    // Something about the folder worth telling once (a log that cannot be read, a malformed
    // tariff): one line, without the program's name.
    void problem(const QString& text);

private:
    void startHistory();
    void historyRead(quint64 generation, const FolderHistory& history, const QDate& day);
    void followDay(const QDate& day, const CountedRecords& dayBefore);
    void readToday();
    void takeLine(const char* begin, const char* end);
    void nameChanged(const QString& name);
    void inputsChanged();
    void rebuildCircuits();
    void refreshCircuit(CircuitState& circuit);
    CircuitState* circuitOf(int unit);
    void sayOnce(const QString& text);
    void armMidnight();
    void setLine(FolderLine line, const QString& text);
    void startLineTimer(qint64 ms);

    const QString m_folder;
    const Clock& m_clock;
    FolderState m_state;
    std::unique_ptr<FolderWatch> m_watch;

    FolderInputs m_inputs;
    std::thread m_historyThread;
    quint64 m_generation = 0;

    FolderHistory m_history;
    std::unique_ptr<FollowedDay> m_day;
    std::unique_ptr<LogTail> m_tail;
    QString m_dayLogName; // the name of m_tail's log in the folder
    std::unique_ptr<Tariff> m_dayTariff; // the prices m_day was made with, at one address while it lives
    bool m_readQueued = false;
    bool m_loading = true; // today's log is being read for the first time: no readingTaken yet
    bool m_loadedSent = false;
    std::array<std::optional<FollowedRecord>, 16> m_latest;
    EnergyFloor m_floor;

    QDateTime m_lastReadingAt; // by the clock (or the record's own time, for those read at load)
    QDateTime m_holderSince;
    std::optional<HeldLineState> m_heldLine; // what the holder said of its line at the last look
    std::unique_ptr<Timer> m_lineTimer;     // the no-data time, and the minutes of its text
    std::unique_ptr<Timer> m_midnightTimer; // the move to the new day's log
    QDateTime m_lineTimerStarted;
    QSet<QString> m_said;
    bool m_refusalSaid = false; // today's log was refused, and that was said
};

} // namespace corvane
