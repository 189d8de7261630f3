// The headless logger runs in the folder on the monitor's port, and the window program's
// Start is pressed there too: the port is busy, and the report says who has it.
#include "support/ProgramHarness.h"
#include "support/PseudoTerminal.h"
#include "support/TestFolder.h"

#include "device/QtSerialLink.h"
#include "live/LineKeeper.h"
#include "logfile/LoggingLock.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <csignal>

using namespace corvane;
using namespace corvane::test;

// The order carries the test: the logger must hold both the port and the folder's lock before
// Start is pressed, or the window program could open the port itself and no busy report would
// come.
TEST(LoggerHoldsThePort, StartInTheSameFolderReportsThePortBusyAndNamesTheLogger)
{
    TestFolder folder;
    PseudoTerminal device;
    ASSERT_TRUE(device.isValid());
    QProcess logger;
    logger.start(QStringLiteral(CORVANE_LOGGER_PATH),
                 {QStringLiteral("--data"), folder.path(), QStringLiteral("--device"), device.slavePath()});
    ASSERT_TRUE(logger.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return device.openedAsPort(); })) << logger.readAllStandardError().toStdString();
    // The same text is looked for in the lock file, in the report's explanation and in
    // folderHolder(). With pid 4321 on /dev/pts/5 it reads "corvane-logger pid 4321 on
    // /dev/pts/5".
    const QString holder = QStringLiteral("corvane-logger pid %1 on %2").arg(logger.processId()).arg(device.slavePath());
    // An open port does not prove that the lock file is written yet, so that is waited for
    // separately.
    ASSERT_TRUE(waitUntil([&] { return folder.read(LoggingLock::fileName()).startsWith(holder.toUtf8()); }))
        << folder.read(LoggingLock::fileName()).toStdString();

    QtSerialLink link;
    link.setDeviceResolver([&](int comPort) { return comPort == 1 ? device.slavePath() : QString(); });
    ManualClock clock;
    ProgramHarness h(link, clock);
    ASSERT_TRUE(h.startUp());
    h.clickMain(QStringLiteral("StartIt"));
    ASSERT_TRUE(waitUntil([&] { return !h.reports.empty(); })) << "the busy port was never reported";
    const ShownReport& busy = h.reports.front();
    EXPECT_EQ(busy.number, "Error number 75");
    EXPECT_TRUE(busy.description.endsWith(QLatin1String("serial port busy"))) << busy.description.toStdString();
    EXPECT_TRUE(busy.explanation.contains(holder)) << busy.explanation.toStdString();
    EXPECT_EQ(h.program.lineKeeper().folderHolder(), holder);

    // Stop, and the logger is left to log as it was.
    h.clickMain(QStringLiteral("StopIt"));
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(logger.state(), QProcess::Running);
    ::kill(pid_t(logger.processId()), SIGTERM);
    // The lock file is read only once the process has gone, because its "free since" text is
    // written on the way out. SIGTERM's default action would end the logger without writing it.
    ASSERT_TRUE(logger.waitForFinished(5000));
    EXPECT_EQ(logger.exitCode(), 0);
    EXPECT_TRUE(folder.read(LoggingLock::fileName()).startsWith("free since ")) << "the logger let its lock go";
}
