// Another program holds today's log locked (flock) while the window program logs: the
// readings wait, in order, the strip says so, and logging goes on when the log is free.
#include "support/ProgramHarness.h"
#include "support/TestFolder.h"

#include "device/PacketEncoder.h"
#include "device/ScriptedSerialLink.h"
#include "live/Acquisition.h"
#include "ui/MainWindow.h"

#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::test;

// Runs the whole program on a scripted line while the test itself plays the other program, taking
// the lock after Start but before the first reading, so that no reading can reach the log early.
TEST(HeldLog, TheWindowProgramWaitsOutALockOnTodaysLogAndLogsEveryReadingInOrder)
{
    TestFolder folder;
    ScriptedSerialLink link;
    ManualClock clock(QDateTime(QDate(2007, 12, 18), QTime(14, 5, 33)));
    ProgramHarness h(link, clock);
    ASSERT_TRUE(h.startUp());
    h.quickRetries(); // 5 retries of 10 ms: the hold is said after 50 ms
    h.clickMain(QStringLiteral("StartIt"));
    ASSERT_TRUE(h.program.acquisition().isRunning());
    const QString log = QStringLiteral("Mains12-18-2007.txt");
    auto strip = [&]() -> QString { return h.program.mainWindow().label(QStringLiteral("Label3"))->toolTip(); };

    // A flock belongs to the open file description, so this separate open conflicts with the
    // program's own even within one process. O_CREAT covers a log that does not exist yet.
    const int other = ::open(QFile::encodeName(log).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    QList<QByteArray> sent;
    for (int round = 1; round <= 10; ++round) {
        for (int unit = 1; unit <= 3; ++unit) {
            // Counts differ in each round, so a lost, repeated or swapped line shows up: round 2,
            // unit 3 gives 12-18-2007\14:05:33\1196400\1994\3\.
            const quint32 samples = quint32(997 * round);
            link.deliver(encodeReadingPacket(unit, samples * 600, samples));
            sent << "12-18-2007\\14:05:33\\" + QByteArray::number(samples * 600) + '\\' + QByteArray::number(samples)
                        + '\\' + QByteArray::number(unit) + '\\';
        }
    }
    ASSERT_TRUE(waitUntil([&] { return strip().startsWith(log + " is locked by another program"); })) << strip().toStdString();
    // Six times the 50 ms after which the hold is said, so a report raised by a longer hold would
    // show.
    runEventLoopFor(300);
    // The streamed text is evaluated only on failure, so front() is not reached while reports is
    // empty.
    EXPECT_TRUE(h.reports.empty()) << h.reports.front().description.toStdString();
    EXPECT_TRUE(h.program.acquisition().isRunning());
    ::close(other);

    // Closing the only descriptor on that open has released the lock; all 30 lines must now
    // arrive.
    ASSERT_TRUE(waitUntil([&] { return crlfLines(folder.read(log)).size() == sent.size(); }));
    EXPECT_EQ(asText(crlfLines(folder.read(log))), asText(sent));
    EXPECT_TRUE(waitUntil([&] { return strip().isEmpty(); })) << strip().toStdString();
    EXPECT_TRUE(h.reports.empty());
    h.clickMain(QStringLiteral("StopIt"));
}
