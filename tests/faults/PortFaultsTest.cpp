// The monitor's port cannot be had: another program holds it, or this user may not open it.
// The serial layer's own tests cover the wording of each failure; here it is what the user
// sees of it, the message window, and that the program recovers once the cause is gone.
#include "support/ProgramHarness.h"
#include "support/PseudoTerminal.h"
#include "ScratchDisk.h"
#include "support/TestFolder.h"

#include "device/QtSerialLink.h"
#include "live/Acquisition.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::test;

namespace {

const QDateTime kAfternoon(QDate(2007, 12, 18), QTime(14, 5, 33));

// Start, and the set-up's retries of the open run out: the one report it ends in.
ShownReport startRefused(ProgramHarness& h)
{
    h.clickMain(QStringLiteral("StartIt"));
    EXPECT_TRUE(waitUntil([&] { return !h.reports.empty(); })) << "the refused open was never reported";
    runEventLoopFor(50);
    EXPECT_EQ(h.reports.size(), 1u);
    EXPECT_FALSE(h.program.acquisition().isRunning());
    return h.reports.empty() ? ShownReport{} : h.reports.front();
}

} // namespace

TEST(PortFaults, APortHeldByAnotherProgramIsReportedAsBusyAndStartWorksOnceItIsFree)
{
    TestFolder folder;
    PseudoTerminal device;
    ASSERT_TRUE(device.isValid());
    auto holder = std::make_unique<QtSerialLink>();
    holder->setDeviceResolver([&](int) { return device.slavePath(); });
    holder->setOpen(true);
    ASSERT_TRUE(holder->isOpen());

    QtSerialLink link;
    link.setDeviceResolver([&](int comPort) { return comPort == 1 ? device.slavePath() : QString(); });
    ManualClock clock(kAfternoon);
    ProgramHarness h(link, clock);
    ASSERT_TRUE(h.startUp());
    h.quickRetries();

    const ShownReport busy = startRefused(h);
    EXPECT_TRUE(busy.windowVisible);
    EXPECT_EQ(busy.number.toStdString(), "Error number 75");
    EXPECT_TRUE(busy.description.contains(QLatin1String("busy"))) << busy.description.toStdString();
    EXPECT_TRUE(busy.cutOff.isEmpty()) << busy.cutOff.join(u' ').toStdString();
    EXPECT_EQ(busy.context.toStdString(), "Problem at Pullin routine");
    // The step's name would blame the disk; the line's own explanation names the device instead.
    EXPECT_EQ(busy.explanation, QStringLiteral("Another program is using %1. Close that program: logging then starts by itself.")
                                    .arg(device.slavePath()));
    EXPECT_FALSE(link.isOpen());

    h.clickMain(QStringLiteral("StopIt"));
    holder.reset(); // the other program lets go
    h.clickMain(QStringLiteral("StartIt"));
    EXPECT_TRUE(h.program.acquisition().isRunning());
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(h.reports.size(), 1u);
    h.clickMain(QStringLiteral("StopIt"));
    ASSERT_TRUE(waitUntil([&] { return !link.isOpen(); }));
}

TEST(PortFaults, APortThisUserMayNotOpenIsReportedAsPermissionDeniedNotAsBusy)
{
    PseudoTerminal device;
    ASSERT_TRUE(device.isValid());
    // A device file that cannot be opened: for an ordinary user one without read permission;
    // root passes every permission test, so for root a copy of the device on a disk mounted
    // nodev, which refuses the open with the same EACCES.
    std::unique_ptr<ScratchDisk> disk;
    std::unique_ptr<TestFolder> folder;
    QString deniedPath;
    if (::geteuid() == 0) {
        REQUIRE_SCRATCH_DISKS();
        disk = std::make_unique<ScratchDisk>(64 * 1024, true);
        ASSERT_TRUE(disk->isValid());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(device.slavePath()).constData(), &st), 0);
        deniedPath = disk->path() + QStringLiteral("/ttyCorvane0");
        ASSERT_EQ(::mknod(QFile::encodeName(deniedPath).constData(), S_IFCHR | 0666, st.st_rdev), 0);
    } else {
        folder = std::make_unique<TestFolder>();
        deniedPath = device.slavePath();
        ASSERT_EQ(::chmod(QFile::encodeName(deniedPath).constData(), 0), 0);
    }

    QtSerialLink link;
    link.setDeviceResolver([&](int comPort) { return comPort == 1 ? deniedPath : QString(); });
    ManualClock clock(kAfternoon);
    ProgramHarness h(link, clock);
    ASSERT_TRUE(h.startUp());
    h.quickRetries();

    const ShownReport denied = startRefused(h);
    EXPECT_EQ(denied.number.toStdString(), "Error number 70");
    EXPECT_TRUE(denied.explanation.contains(deniedPath)) << denied.explanation.toStdString();
    EXPECT_TRUE(denied.cutOff.isEmpty()) << denied.cutOff.join(u' ').toStdString();
    EXPECT_TRUE(denied.explanation.contains(QLatin1String("dialout"))) << denied.explanation.toStdString();
    EXPECT_TRUE(denied.description.contains(QLatin1String("permission denied"))) << denied.description.toStdString();
    EXPECT_FALSE(denied.description.contains(QLatin1String("busy"))) << denied.description.toStdString();
    EXPECT_FALSE(link.isOpen());
    h.clickMain(QStringLiteral("StopIt"));
    EXPECT_TRUE(h.mainShows(QStringLiteral("StartIt")));
    EXPECT_EQ(h.ends, 0);
}

TEST(PortFaults, Com2AbsentIsExplainedAsTheMissingPortInFullNotAsADisk)
{
    TestFolder folder;
    const QString absent = QStringLiteral("/dev/ttyCorvaneAbsentComTwo");
    QtSerialLink link;
    link.setDeviceResolver([&](int comPort) { return comPort == 2 ? absent : QString(); });
    ManualClock clock(kAfternoon);
    ProgramHarness h(link, clock);
    ASSERT_TRUE(h.startUp());
    h.quickRetries();
    h.clickMain(QStringLiteral("PortUsed(1)"));

    const ShownReport missing = startRefused(h);
    EXPECT_EQ(missing.number.toStdString(), "Error number 68");
    EXPECT_EQ(missing.description.toStdString(), "Com 2: serial port not found");
    EXPECT_EQ(missing.context.toStdString(), "Problem at Pullin routine");
    EXPECT_TRUE(missing.explanation.startsWith(QStringLiteral("Com 2 is ") + absent)) << missing.explanation.toStdString();
    EXPECT_FALSE(missing.explanation.contains(QLatin1String("disk"))) << missing.explanation.toStdString();
    EXPECT_TRUE(missing.cutOff.isEmpty()) << missing.cutOff.join(u' ').toStdString();
    h.clickMain(QStringLiteral("StopIt"));
}
