/*
 * Shows alert events as desktop notifications over D-Bus without blocking. The reply to a fired
 * alert brings the notification's id, which is kept per rule so that a later event of that rule
 * replaces it on screen.
 */
#include "notify/DesktopNotifier.h"

#include "alerts/AlertText.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QVariantMap>

namespace corvane {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// Clears leave the screen by themselves; an alert stays until the user dismisses it.
constexpr int kClearedShownMs = 10000;

} // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus)) {}

QDBusConnection DesktopNotifier::sessionBus()
{
    // Only a bus that is there: no bus is started for the program (no autolaunch), and a
    // service without a desktop session goes without notifications.
    const bool named = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A connection by a name that was never connected reports isConnected() as false, so alert()
    // returns at once.
    if (!named && (runtime.isEmpty() || !QFileInfo(runtime + QStringLiteral("/bus")).exists()))
        return QDBusConnection(QStringLiteral("corvane-no-session-bus"));
    return QDBusConnection::sessionBus();
}

void DesktopNotifier::alert(const AlertEvent& event)
{
    if (!m_bus.isConnected())
        return;
    const bool fired = event.change == AlertChange::Fired;
    const QString summary = (fired ? QStringLiteral("Alert: ") : QStringLiteral("Cleared: ")) + journalSafe(event.rule.name);
    const QString body = journalSafe(event.what) + QStringLiteral(" (") + journalSafe(event.figureText) + QLatin1Char(')');
    QVariantMap hints;
    // The notification specification wants urgency as a byte, hence uchar: 2 is critical, 1
    // normal.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(fired ? 2 : 1)));
    hints.insert(QStringLiteral("category"), QStringLiteral("device"));

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // A replaced id of 0 asks for a new notification, and a timeout of 0 means it does not expire.
    call << QStringLiteral("Corvane") << m_shown.value(event.rule.id, 0u) << QStringLiteral("dialog-warning") << summary << body
         << QStringList() << hints << (fired ? 0 : kClearedShownMs);
    // Copied because the reply arrives after alert() has returned, when the event may be gone.
    const QString id = event.rule.id;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id, fired](QDBusPendingCallWatcher* done) {
        const QDBusPendingReply<uint> reply = *done;
        // A failed call for a fired alert leaves the stored id as it was; a clear drops it whether
        // or not the call succeeded.
        if (!reply.isError() && fired)
            m_shown.insert(id, reply.value());
        else if (!fired)
            m_shown.remove(id);
        done->deleteLater();
    });
}

} // namespace corvane
