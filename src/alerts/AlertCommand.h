#pragma once
// --alert-command CMD: a program run for every alert fired and cleared, for mail, a phone
// push or a siren. CMD is split into a program and its arguments once, as a shell would
// split words (quotes kept together) but without a shell: nothing of it, and nothing of an
// alert, is ever interpreted. The alert's fields reach the program only in its environment:
//
//   CORVANE_ALERT_NAME      the rule's name          CORVANE_ALERT_ID       its id
//   CORVANE_ALERT_STATE     "fired" or "cleared"     CORVANE_ALERT_CIRCUIT  1..15, "total" or "line"
//   CORVANE_ALERT_FIGURE    the figure, a number     CORVANE_ALERT_UNIT     "W", "kWh", "s" or "" (a cost)
//   CORVANE_ALERT_TIME      ISO 8601 with offset     CORVANE_ALERT_TEXT     the journal line's text
//   CORVANE_ALERT_CONDITION the rule's condition     CORVANE_MONITOR        the monitor id
//
// One runs at a time; the others wait in a short queue, and an alert that finds the queue
// full is dropped and said. A run that takes longer than its time is killed.
#include "alerts/AlertSink.h"

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

namespace corvane {

struct AlertCommandLine {
    QString program;
    QStringList arguments;
};

// CMD split into its program and arguments; none for an empty CMD.
std::optional<AlertCommandLine> splitAlertCommand(const QString& command);

// The environment the command runs with for event, beside the program's own.
QProcessEnvironment alertEnvironment(const AlertEvent& event, const QString& monitor, QProcessEnvironment base);

class AlertCommand final : public QObject, public AlertSink {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 30 * 1000;
    static constexpr std::size_t kQueueLimit = 16;

    AlertCommand(AlertCommandLine command, QString monitor, std::function<void(const QString&)> note,
                 int timeoutMs = kDefaultTimeoutMs, QObject* parent = nullptr);
    ~AlertCommand() override;

    void alert(const AlertEvent& event) override;

    // Nothing running and nothing waiting.
    bool idle() const;

signals:
    void becameIdle();

private:
    void runNext();
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onError(QProcess::ProcessError error);
    void finishRun();

    AlertCommandLine m_command;
    QString m_monitor;
    std::function<void(const QString&)> m_note;
    int m_timeoutMs;
    std::deque<AlertEvent> m_waiting;
    QProcess* m_running = nullptr;
    QString m_runningName;
    bool m_timedOut = false;
    QTimer m_deadline;
};

} // namespace corvane
