#pragma once
// A notification service of the test's own: org.freedesktop.Notifications on a bus the test
// started, keeping every Notify call it is sent.
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace corvane::test {

struct NotifyCall {
    QString app;
    uint replaces = 0;
    QString summary, body;
    QVariantMap hints;
    int timeoutMs = 0;
};

class NotificationRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    std::vector<NotifyCall> calls;

    // Takes the notification service's name and path on bus.
    bool serveOn(QDBusConnection bus)
    {
        return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this, QDBusConnection::ExportAllSlots)
            && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

public slots:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        (void)icon;
        (void)actions;
        calls.push_back({app, replaces, summary, body, hints, timeout});
        return replaces ? replaces : uint(100 + calls.size());
    }
};

} // namespace corvane::test
