// The working folder is on a disk that cannot be written (a write-protected stick, a full
// quota turned read-only, a folder mounted read-only): everything the program would write is
// refused, everything it only reads still works.
#include "support/ProgramHarness.h"
#include "ScratchDisk.h"

#include "device/ScriptedSerialLink.h"
#include "live/Acquisition.h"
#include "recall/RecallPass.h"
#include "settings/SettingsFile.h"
#include "settings/Startup.h"
#include "ui/RecallWindow.h"
#include "ui/TraceBox.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace {

const QDateTime kAfternoon(QDate(2007, 12, 18), QTime(14, 5, 33));

// Yesterday's log of unit 3: an interval average of 600 counts a minute for three minutes.
QByteArray yesterdaysLog()
{
    QByteArray log;
    for (int k = 1; k <= 3; ++k) {
        log += "12-17-2007\\10:0" + QByteArray::number(k) + ":00\\" + QByteArray::number(600000 * k) + '\\'
            + QByteArray::number(1000 * k) + "\\3\\\r\n";
    }
    return log;
}

void expectSettingsRefused(const ShownReport& report, const char* what)
{
    EXPECT_EQ(report.number.toStdString(), "Error number 70") << what;
    EXPECT_TRUE(report.description.contains(settingsFileName())) << what << ": " << report.description.toStdString();
    EXPECT_TRUE(report.description.contains(QLatin1String("read-only"))) << what << ": " << report.description.toStdString();
    EXPECT_TRUE(report.windowVisible) << what;
}

} // namespace

TEST(ReadOnlyFolder, AFirstStartSaysSoOnceAndTheProgramStartsOnItsDefaults)
{
    REQUIRE_SCRATCH_DISKS();
    ScratchDisk disk(1 << 20);
    ASSERT_TRUE(disk.isValid());
    ASSERT_TRUE(disk.makeReadOnly());
    ScriptedSerialLink link;
    ManualClock clock(kAfternoon);
    ProgramHarness h(link, clock);

    ASSERT_TRUE(h.startUp());
    // Neither the first-run marker nor the settings file could be written: one report for both.
    ASSERT_EQ(h.reports.size(), 1u);
    EXPECT_EQ(h.reports[0].number.toStdString(), "Error number 70");
    EXPECT_TRUE(h.reports[0].description.contains(QLatin1String("read-only"))) << h.reports[0].description.toStdString();
    EXPECT_TRUE(h.reports[0].windowVisible);
    EXPECT_EQ(h.reports[0].explanation.toStdString(), "Are you trying to write to a Read-Only disk?");
    // Still a first run: the welcome box is shown, and no load failure box.
    ASSERT_EQ(h.boxes.size(), 1u);
    EXPECT_EQ(h.boxes[0].icon, QMessageBox::Information);
    EXPECT_TRUE(h.boxes[0].text.startsWith(QLatin1String("WELCOME!")));
    EXPECT_EQ(h.program.module().BiasValue, -410);
    EXPECT_EQ(h.program.module().ComPort, 1);
    EXPECT_EQ(h.program.module().DayNames[0].toStdString(), "Sun"); // start-up ran to its end
    EXPECT_TRUE(disk.entries().isEmpty());
    EXPECT_EQ(h.ends, 0);
}

TEST(ReadOnlyFolder, EverySaveAndStartAreReportedWhileRecallStillReadsTheLogs)
{
    REQUIRE_SCRATCH_DISKS();
    ScratchDisk disk(1 << 20);
    ASSERT_TRUE(disk.isValid());
    SettingsValues stored;
    stored.ComPort = 2; // a stored Com 2 selects no button at start-up, so nothing is saved then
    stored.KwHrCost = QStringLiteral("12.5");
    const QByteArray settings = settingsText(stored);
    ASSERT_TRUE(disk.write(settingsFileName(), settings));
    ASSERT_TRUE(disk.write(firstRunMarkerName(), firstRunMarkerText(kAfternoon.addDays(-30))));
    ASSERT_TRUE(disk.write(QStringLiteral("Mains12-17-2007.txt"), yesterdaysLog()));
    ASSERT_TRUE(disk.makeReadOnly());
    const QStringList filesBefore = disk.entries();

    ScriptedSerialLink link;
    ManualClock clock(kAfternoon);
    ProgramHarness h(link, clock);
    ASSERT_TRUE(h.startUp());
    EXPECT_TRUE(h.reports.empty()) << h.reports.front().description.toStdString();
    EXPECT_TRUE(h.boxes.empty());
    EXPECT_EQ(h.program.module().ComPort, 2);

    h.clickMain(QStringLiteral("PortUsed(0)"));
    ASSERT_EQ(h.reports.size(), 1u);
    expectSettingsRefused(h.reports.back(), "port choice");
    EXPECT_EQ(h.program.module().ComPort, 1); // the choice stands for this run

    h.clickMain(QStringLiteral("SetZero"));
    ASSERT_EQ(h.reports.size(), 2u);
    expectSettingsRefused(h.reports.back(), "Set Zero");

    h.clickMain(QStringLiteral("Option3(1)"));
    ASSERT_EQ(h.reports.size(), 3u);
    expectSettingsRefused(h.reports.back(), "110 V");
    EXPECT_EQ(h.program.module().VoltsRms, 110);

    h.clickMain(QStringLiteral("Recall"));
    ASSERT_TRUE(h.program.recallWindow().isVisible());
    h.clickRecall(QStringLiteral("SaveDates"));
    ASSERT_EQ(h.reports.size(), 4u);
    expectSettingsRefused(h.reports.back(), "Save Dates");
    h.clickRecall(QStringLiteral("Command1"));
    ASSERT_EQ(h.reports.size(), 5u);
    expectSettingsRefused(h.reports.back(), "Save Cost");

    // Reading needs no writing: yesterday's log is drawn and costed as ever.
    h.clickRecall(QStringLiteral("Option1(3)"));
    h.setRecallText(QStringLiteral("Text1(3)"), QStringLiteral("12-17-2007"));
    h.clickRecall(QStringLiteral("StartIt"));
    ASSERT_TRUE(waitUntil([&] { return !h.program.recallPass().isRunning(); }));
    EXPECT_EQ(h.reports.size(), 5u) << h.reports.back().description.toStdString();
    EXPECT_EQ(h.program.recallWindow().caption(QStringLiteral("Label2")).toStdString(), "File = Mains12-17-2007.txt");
    EXPECT_EQ(h.program.recallWindow().traceBox()->linesSinceClear(), 3);
    EXPECT_GT(h.program.module().TotalCost, 0);
    h.clickRecall(QStringLiteral("ExitIt"));

    // Start cannot create today's log: after its retries the failure is reported, naming the log.
    h.clickMain(QStringLiteral("StartIt"));
    ASSERT_TRUE(waitUntil([&] { return h.reports.size() == 6u; }, 5000)) << "Start was never reported";
    const ShownReport& start = h.reports.back();
    EXPECT_TRUE(start.description.contains(QLatin1String("Mains12-18-2007.txt"))) << start.description.toStdString();
    EXPECT_TRUE(start.description.contains(QLatin1String("read-only"))) << start.description.toStdString();
    EXPECT_EQ(start.number.toStdString(), "Error number 70");
    EXPECT_EQ(start.context.toStdString(), "Problem at Pullin routine");
    EXPECT_FALSE(h.program.acquisition().isRunning());
    EXPECT_FALSE(link.isOpen()); // the port is opened only once the log is there
    runEventLoopFor(300);
    EXPECT_EQ(h.reports.size(), 6u) << "the failed Start went on reporting";
    h.clickMain(QStringLiteral("StopIt"));
    EXPECT_TRUE(h.mainShows(QStringLiteral("StartIt")));

    EXPECT_EQ(disk.entries().join(QLatin1Char(',')), filesBefore.join(QLatin1Char(',')));
    EXPECT_EQ(disk.read(settingsFileName()), settings);
    EXPECT_EQ(h.ends, 0);
}
