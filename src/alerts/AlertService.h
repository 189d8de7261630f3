#pragma once
// Judges the alert rules against a followed folder and hands what fires and clears to its
// sinks. It takes each reading the source takes, checks the clock when the evaluator next
// has something due (one single-shot timer of the injected TimerSource, never a poll), and reads CorvaneAlerts.txt
// again when it changes: a new version that cannot be read is reported once and the rules
// before stay in force. Everything runs on the program's main thread.
#include "alerts/AlertEvaluator.h"
#include "alerts/AlertRulesFile.h"
#include "alerts/AlertSink.h"
#include "core/Clock.h"
#include "core/Timers.h"

#include <QFileSystemWatcher>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class FolderSource;

class AlertService : public QObject {
    Q_OBJECT
public:
    // note: where the service's own lines go (a rules file read again that cannot be used).
    AlertService(FolderSource& source, QString folder, const Clock& clock, std::function<void(const QString&)> note,
                 TimerSource& timers = eventLoopTimers(), QObject* parent = nullptr);
    ~AlertService() override;

    // Sinks are not owned; add them before start().
    void addSink(AlertSink* sink);

    // Reads the rules and starts watching. Call before the source sends loaded(). Returns the
    // problem of a rules file that cannot be used ("CorvaneAlerts.txt:3: ..."); nothing is
    // watched then.
    std::optional<QString> start();

    const AlertRules& rules() const;
    std::vector<ActiveAlert> active() const;

    // Checks the clock now: what is due fires or clears. The service's timer calls it.
    void checkClock();
    // When the timer next calls checkClock(), from now; -1 while nothing waits.
    int msToNextCheck() const;
    // Reads CorvaneAlerts.txt (and the circuit names) again if either changed.
    void rereadRules();

signals:
    // An alert fired or cleared, or the rules changed: active() differs.
    void activeChanged();

private:
    struct FileStamp {
        bool exists = false;
        qint64 size = -1, modifiedNs = 0, inode = 0;
        bool operator==(const FileStamp& o) const
        {
            return exists == o.exists && size == o.size && modifiedNs == o.modifiedNs && inode == o.inode;
        }
    };
    FileStamp stampOf(const QString& name) const;

    void onLoaded();
    void onReading(int unit);
    void deliver(const std::vector<AlertEvent>& events);
    void announceRules();
    void arm();
    void watchFiles();

    FolderSource& m_source;
    QString m_folder;
    const Clock& m_clock;
    std::function<void(const QString&)> m_note;
    std::vector<AlertSink*> m_sinks;
    std::unique_ptr<AlertEvaluator> m_evaluator;
    std::unique_ptr<Timer> m_timer;
    int m_waitMs = -1; // what the timer was last started with
    QFileSystemWatcher m_watcher;
    FileStamp m_rulesStamp, m_namesStamp;
    QByteArray m_refusedBytes; // the version last reported as unusable, so it is said once
    QString m_refusedProblem;
};

} // namespace corvane
