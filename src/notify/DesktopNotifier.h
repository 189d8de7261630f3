#pragma once
// Alerts as desktop notifications: org.freedesktop.Notifications.Notify on the session bus,
// which a desktop session (and a systemd user service in it) has. Without a bus, or with no
// notification service on it, nothing is shown and nothing is said: the journal and the
// other sinks still tell. Calls never wait for the answer.
#include "alerts/AlertSink.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

namespace corvane {

class DesktopNotifier final : public QObject, public AlertSink {
    Q_OBJECT
public:
    explicit DesktopNotifier(QDBusConnection bus, QObject* parent = nullptr);
    // The session bus of the environment, when there is one.
    static QDBusConnection sessionBus();

    void alert(const AlertEvent& event) override;

private:
    QDBusConnection m_bus;
    QHash<QString, uint> m_shown; // alert id -> the notification showing it, replaced when it clears
};

} // namespace corvane
