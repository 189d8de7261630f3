/*
 * Checks what the notifier sends over D-Bus and how it behaves when nobody can receive it. The
 * first test plays the notification service on a private bus and compares the recorded calls for a
 * fired and a cleared alert. The second takes away the bus or the service and expects no Qt
 * message at all.
 */
#include "NotificationRecorder.h"
#include "PrivateBus.h"

#include "notify/DesktopNotifier.h"

#include "recall/QStringPrinting.h"
#include "support/WaitUntil.h"

#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace {

AlertEvent kettleEvent(AlertChange change)
{
    AlertEvent event;
    event.change = change;
    event.rule.name = QStringLiteral("Kettle left on\u202E");
    event.rule.id = QStringLiteral("kettle_left_on");
    event.time = QDateTime(QDate(2025, 2, 10), QTime(14, 10));
    event.what = change == AlertChange::Fired ? QStringLiteral("circuit 3 above 1500 W for 10 min") : QStringLiteral("circuit 3 back below 1425 W");
    event.figureText = change == AlertChange::Fired ? QStringLiteral("1623 W") : QStringLiteral("1000 W");
    return event;
}

} // namespace

TEST(DesktopNotifier, NotifiesOnTheSessionBusAndReplacesTheAlertWhenItClears)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    QDBusConnection service = bus.connect(QStringLiteral("notify-service"));
    ASSERT_TRUE(service.isConnected());
    NotificationRecorder recorder;
    ASSERT_TRUE(recorder.serveOn(service));

    DesktopNotifier notifier(bus.connect(QStringLiteral("notify-client")));
    notifier.alert(kettleEvent(AlertChange::Fired));
    ASSERT_TRUE(waitUntil([&] { return recorder.calls.size() == 1; }));
    runEventLoopFor(100); // the answer's id comes back to the notifier
    // Sent only after the first answer had time to arrive, since the id in that answer is what
    // this call has to pass on as replaces.
    notifier.alert(kettleEvent(AlertChange::Cleared));
    ASSERT_TRUE(waitUntil([&] { return recorder.calls.size() == 2; }));

    // The references stay valid because no event loop runs below, so no further call can grow the
    // vector.
    const NotifyCall& fired = recorder.calls[0];
    EXPECT_EQ(fired.app, QStringLiteral("Corvane"));
    EXPECT_EQ(fired.summary, QStringLiteral("Alert: Kettle left on\\u{202E}"));
    EXPECT_EQ(fired.body, QStringLiteral("circuit 3 above 1500 W for 10 min (1623 W)"));
    // Urgency 2 is the critical level of the notification specification.
    EXPECT_EQ(fired.hints.value(QStringLiteral("urgency")).toInt(), 2);
    EXPECT_EQ(fired.replaces, 0u);
    EXPECT_EQ(fired.timeoutMs, 0); // stays until dismissed

    const NotifyCall& cleared = recorder.calls[1];
    EXPECT_EQ(cleared.summary, QStringLiteral("Cleared: Kettle left on\\u{202E}"));
    // The recorder answers a new notification with 100 plus its number of calls, so the first one
    // got 100 + 1 = 101.
    EXPECT_EQ(cleared.replaces, 101u); // the alert's own notification is replaced
    EXPECT_GT(cleared.timeoutMs, 0);
}

// Global because a Qt message handler is a plain function pointer, so the lambda installed below
// cannot capture anything.
QStringList g_messages;

// Three cases share one message handler: a bus address that does not exist, an environment without
// a session bus, and a bus on which nobody offers the service.
TEST(DesktopNotifier, NoBusOrNoServiceShowsNothingAndSaysNothing)
{
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { g_messages << text; });
    {
        DesktopNotifier notifier(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere")));
        notifier.alert(kettleEvent(AlertChange::Fired)); // must neither throw nor wait
        QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
    }
    {
        const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS"), runtime = qgetenv("XDG_RUNTIME_DIR");
        // Both variables can lead to a session bus, so both are changed for this check and put
        // back right after it, before the private bus is started.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", "/nonexistent");
        EXPECT_FALSE(DesktopNotifier::sessionBus().isConnected());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
    // A bus without a notification service: the call fails on the bus, quietly.
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    DesktopNotifier notifier(bus.connect(QStringLiteral("notify-client")));
    notifier.alert(kettleEvent(AlertChange::Fired));
    // The error reply arrives through the event loop, so it gets time to come back while messages
    // are still being collected.
    runEventLoopFor(200);
    // Restored before the check, so that later Qt messages are shown normally again.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_messages.isEmpty()) << g_messages.join('\n').toStdString();
}
