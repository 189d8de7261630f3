/*
 * Drives one alert from a rules file to its end and checks the journal, the desktop notification
 * and the command together. Simulated readings and a manual clock make the rule fire and clear
 * without waiting a real minute. Notifications and command runs finish later, so the test waits
 * for both before comparing results.
 */
#include "NotificationRecorder.h"
#include "PrivateBus.h"

#include "alerts/FakeFolderSource.h"
#include "notify/AlertChannels.h"

#include "recall/QStringPrinting.h"
#include "support/TestFolder.h"
#include "support/WaitUntil.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

// One alert through every channel of the machine: the journal line, the desktop notification
// and the command, from a rules file and the readings of a followed folder.
TEST(AlertChannels, OneAlertReachesEveryChannelOnce)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    NotificationRecorder recorder;
    ASSERT_TRUE(recorder.serveOn(bus.connect(QStringLiteral("notify-service"))));

    TestFolder folder;
    // Names circuit 3 "Kettle", which ties the rule below to the readings taken for circuit 3.
    folder.write(QStringLiteral("CorvaneCircuits.txt"), "3\tKettle\n");
    folder.write(QStringLiteral("CorvaneAlerts.txt"), "Kettle left on: Kettle above 1500 W for 1 min\n");
    folder.write(QStringLiteral("record.sh"), "#!/bin/sh\nprintf '%s %s\\n' \"$CORVANE_ALERT_STATE\" \"$CORVANE_ALERT_NAME\" >> '"
                                                  + folder.path().toUtf8() + "/ran.txt'\n");
    // The command is the script itself, so it needs the execute permission.
    QFile::setPermissions(folder.path() + QStringLiteral("/record.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    FakeFolderSource source;
    ManualClock clock(QDateTime(QDate(2025, 2, 10), QTime(14, 0)));
    QStringList said, journal;
    AlertChannels channels(source, folder.path(), clock, [&](const QString& s) { said << s; },
                           [&](const QString& line) { journal << line; }, bus.connect(QStringLiteral("notify-client")));
    QString error;
    ASSERT_TRUE(channels.setCommand(QStringLiteral("\"%1/record.sh\"").arg(folder.path()), QStringLiteral("flat_3"), &error));
    // A blank command is refused and must leave the one set before in place: ran.txt below still
    // shows that script's runs.
    EXPECT_FALSE(channels.setCommand(QStringLiteral("  "), QStringLiteral("flat_3"), &error));
    // false is the expected answer here, and the rule is loaded all the same, as the next line
    // checks.
    ASSERT_FALSE(channels.start());
    ASSERT_EQ(channels.service().rules().size(), 1u);
    source.load();
    // Readings come every 10 s: 2000 W from 0 to 60 s, then 100 W at 70 s. At 60 s the load has
    // been above 1500 W for the full minute, so the alert fires at 14:01:00; 100 W is below 1425 W
    // (95 % of 1500), so it clears at 14:01:10.
    for (int s = 0; s <= 70; s += 10) {
        clock.set(QDateTime(QDate(2025, 2, 10), QTime(14, 0)).addSecs(s));
        source.take(3, clock.now(), s < 70 ? 2000 : 100);
    }

    // Two calls, one for firing and one for clearing. The command must be idle as well, or ran.txt
    // could be read before the second run has written its line.
    ASSERT_TRUE(waitUntil([&] { return recorder.calls.size() == 2 && channels.command()->idle(); }, 10000))
        << recorder.calls.size() << " notifications; " << journal.join(QLatin1Char('\n')).toStdString() << "; " << said.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(journal, QStringList({"02-10-2025 14:01:00 Alert Kettle left on: Kettle above 1500 W for 1 min (2000 W)",
                                    "02-10-2025 14:01:10 Alert cleared Kettle left on: Kettle back below 1425 W (100 W)"}));
    EXPECT_EQ(recorder.calls[0].summary, QStringLiteral("Alert: Kettle left on"));
    EXPECT_EQ(recorder.calls[1].summary, QStringLiteral("Cleared: Kettle left on"));
    EXPECT_EQ(folder.read(QStringLiteral("ran.txt")), QByteArray("fired Kettle left on\ncleared Kettle left on\n"));
    EXPECT_TRUE(said.isEmpty()) << said.join('\n').toStdString();
}
