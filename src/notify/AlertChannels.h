#pragma once
// The alerts of a followed folder with the channels of this machine: the service judging
// CorvaneAlerts.txt, the journal lines, the desktop notification when there is a session bus,
// and the --alert-command program when one is given. A program adds its network sinks (MQTT,
// the web page) with addSink() and calls start() before its follower starts.
#include "alerts/AlertCommand.h"
#include "alerts/AlertJournal.h"
#include "alerts/AlertService.h"
#include "notify/DesktopNotifier.h"

#include <functional>
#include <memory>

namespace corvane {

class AlertChannels {
public:
    // say: one line for standard error, the program's own (it puts the time in front);
    // journal: one alert line, which carries its own time.
    AlertChannels(FolderSource& source, const QString& folder, const Clock& clock, std::function<void(const QString&)> say,
                  std::function<void(const QString&)> journal, QDBusConnection bus = DesktopNotifier::sessionBus());

    // --alert-command CMD, run for every alert; false with the reason for a CMD of no words.
    bool setCommand(const QString& command, const QString& monitor, QString* error,
                    int timeoutMs = AlertCommand::kDefaultTimeoutMs);
    void addSink(AlertSink* sink);

    // Reads the rules; the problem of a file that cannot be used ("CorvaneAlerts.txt:3: ...").
    std::optional<QString> start();

    AlertService& service() { return m_service; }
    AlertCommand* command() { return m_command.get(); }

private:
    std::function<void(const QString&)> m_say;
    AlertService m_service;
    AlertJournal m_journal;
    DesktopNotifier m_desktop;
    std::unique_ptr<AlertCommand> m_command;
};

} // namespace corvane
