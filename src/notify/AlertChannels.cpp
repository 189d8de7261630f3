/*
 * Wires the alert service to its outputs: journal and desktop at construction, the command once
 * setCommand accepts one, others through addSink. Sinks made here stay owned by this object and
 * are passed as raw pointers.
 */
#include "notify/AlertChannels.h"

namespace corvane {

// m_say is declared before m_service, so it is filled first; the service gets m_say because say
// has been moved from.
AlertChannels::AlertChannels(FolderSource& source, const QString& folder, const Clock& clock, std::function<void(const QString&)> say,
                             std::function<void(const QString&)> journal, QDBusConnection bus)
    : m_say(std::move(say)), m_service(source, folder, clock, m_say), m_journal(std::move(journal)), m_desktop(std::move(bus))
{
    m_service.addSink(&m_journal);
    m_service.addSink(&m_desktop);
}

bool AlertChannels::setCommand(const QString& command, const QString& monitor, QString* error, int timeoutMs)
{
    const auto line = splitAlertCommand(command);
    if (!line) {
        *error = QStringLiteral("--alert-command needs a program to run");
        return false;
    }
    m_command = std::make_unique<AlertCommand>(*line, monitor, m_say, timeoutMs);
    m_service.addSink(m_command.get());
    return true;
}

void AlertChannels::addSink(AlertSink* sink) { m_service.addSink(sink); }

std::optional<QString> AlertChannels::start() { return m_service.start(); }

} // namespace corvane
