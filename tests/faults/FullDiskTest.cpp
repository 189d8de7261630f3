// The disk of the working folder fills up while the program logs and saves its settings.
#include "support/ProgramHarness.h"
#include "ScratchDisk.h"

#include "device/PacketEncoder.h"
#include "device/ScriptedSerialLink.h"
#include "live/Acquisition.h"
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace {

const QDateTime kAfternoon(QDate(2007, 12, 18), QTime(14, 5, 33));
const QString kTodaysLog = QStringLiteral("Mains12-18-2007.txt");

// Readings of units 1..3 from `round` on, each logged, as many rounds as asked.
QByteArray readings(int firstRound, int rounds, QList<QByteArray>& expectedLines)
{
    QByteArray bytes;
    for (int round = firstRound; round < firstRound + rounds; ++round) {
        for (int unit = 1; unit <= 3; ++unit) {
            const quint32 samples = quint32(997 * round);
            const quint32 total = samples * quint32(600 + 37 * unit);
            bytes += encodeReadingPacket(unit, total, samples);
            expectedLines.append("12-18-2007\\14:05:33\\" + QByteArray::number(total) + '\\'
                                 + QByteArray::number(samples) + '\\' + QByteArray::number(unit) + '\\');
        }
    }
    return bytes;
}

// Every line of the log is a whole record, the last one ended too.
void expectWholeRecords(const QByteArray& log)
{
    EXPECT_TRUE(log.isEmpty() || log.endsWith("\r\n")) << "the log ends in a torn line";
    for (const QByteArray& line : crlfLines(log))
        EXPECT_TRUE(isWholeRecord(line)) << "not a whole record: " << line.toStdString();
}

} // namespace

TEST(FullDisk, LoggingAndSavingAreReportedAndLeaveOnlyWholeRecordsAndAWholeSettingsFile)
{
    REQUIRE_SCRATCH_DISKS();
    ScratchDisk disk(64 * 1024);
    ASSERT_TRUE(disk.isValid());
    ScriptedSerialLink link;
    ManualClock clock(kAfternoon);
    ProgramHarness h(link, clock);
    ASSERT_TRUE(h.startUp());
    ASSERT_TRUE(h.reports.empty());
    const QByteArray settingsBefore = disk.read(settingsFileName());
    ASSERT_FALSE(settingsBefore.isEmpty());
    h.quickRetries();

    h.clickMain(QStringLiteral("StartIt"));
    ASSERT_TRUE(h.program.acquisition().isRunning());
    QList<QByteArray> sent;
    link.deliver(readings(1, 5, sent));
    ASSERT_TRUE(waitUntil([&] { return crlfLines(disk.read(kTodaysLog)).size() == sent.size(); }));

    ASSERT_GT(disk.fill(), 0);
    const QStringList filesWhenFull = disk.entries();

    // A save while logging: refused, reported, and the old file stays whole.
    h.clickMain(QStringLiteral("SetZero"));
    ASSERT_EQ(h.reports.size(), 1u);
    EXPECT_EQ(h.reports[0].number.toStdString(), "Error number 57");
    EXPECT_TRUE(h.reports[0].description.contains(settingsFileName())) << h.reports[0].description.toStdString();
    EXPECT_TRUE(h.reports[0].description.contains(QLatin1String("full"))) << h.reports[0].description.toStdString();
    EXPECT_EQ(disk.read(settingsFileName()), settingsBefore);
    EXPECT_EQ(disk.entries().join(QLatin1Char(',')), filesWhenFull.join(QLatin1Char(','))) << "a half-written copy of the settings was left behind";
    EXPECT_TRUE(h.program.acquisition().isRunning());

    // The log fills what is left of its last page, then an append fails.
    link.deliver(readings(6, 60, sent));
    ASSERT_TRUE(waitUntil([&] { return h.reports.size() == 2u; })) << "the full disk was never reported";
    const ShownReport& full = h.reports[1];
    EXPECT_EQ(full.number.toStdString(), "Error number 57");
    EXPECT_TRUE(full.description.contains(kTodaysLog)) << full.description.toStdString();
    EXPECT_TRUE(full.description.contains(QLatin1String("full"))) << full.description.toStdString();
    EXPECT_TRUE(full.context.startsWith(QLatin1String("Problem"))) << full.context.toStdString();
    EXPECT_FALSE(h.program.acquisition().isRunning());
    EXPECT_TRUE(h.mainShows(QStringLiteral("StopIt")));

    const QByteArray logWhenFull = disk.read(kTodaysLog);
    expectWholeRecords(logWhenFull);
    const QList<QByteArray> logged = crlfLines(logWhenFull);
    ASSERT_GT(logged.size(), 5);
    ASSERT_LT(logged.size(), sent.size());
    EXPECT_EQ(asText(logged), asText(sent.mid(0, logged.size()))) << "records lost or out of order";

    // Room again: Stop, Start, and logging goes on after the last whole record. What waited on
    // the line meanwhile comes first; only the reading in hand when the append failed is gone.
    disk.removeFiller();
    h.clickMain(QStringLiteral("StopIt"));
    h.clickMain(QStringLiteral("StartIt"));
    ASSERT_TRUE(h.program.acquisition().isRunning());
    QList<QByteArray> later;
    link.deliver(readings(100, 2, later));
    ASSERT_TRUE(waitUntil([&] {
        const QList<QByteArray> lines = crlfLines(disk.read(kTodaysLog));
        return lines.size() >= later.size() && lines.mid(lines.size() - later.size()) == later;
    }))
        << "logging did not resume";
    const QByteArray logAfter = disk.read(kTodaysLog);
    expectWholeRecords(logAfter);
    const QList<QByteArray> resumed = crlfLines(logAfter).mid(logged.size());
    const QList<QByteArray> waited = resumed.mid(0, resumed.size() - later.size());
    EXPECT_EQ(asText(waited), asText(sent.mid(logged.size() + 1, waited.size())));
    EXPECT_EQ(waited.size(), sent.size() - logged.size() - 1);

    h.clickMain(QStringLiteral("SetZero"));
    EXPECT_EQ(h.reports.size(), 2u);
    const QByteArray settingsAfter = disk.read(settingsFileName());
    EXPECT_NE(settingsAfter, settingsBefore); // Set Zero has taken the last reading's average
    const QList<QByteArray> lines = crlfLines(settingsAfter);
    ASSERT_EQ(lines.size(), 11);
    EXPECT_TRUE(settingsAfter.endsWith("\r\n"));
    EXPECT_EQ(lines[2].toStdString(), ("-" + QByteArray::number(600 + 37 * 3) + "\tBias").toStdString());
    h.clickMain(QStringLiteral("StopIt"));
    EXPECT_EQ(h.ends, 0);
}

TEST(FullDisk, AFirstStartOnAFullDiskSaysSoOnceAndLeavesNoHalfWrittenFiles)
{
    REQUIRE_SCRATCH_DISKS();
    ScratchDisk disk(64 * 1024);
    ASSERT_TRUE(disk.isValid());
    ASSERT_GT(disk.fill(), 0);
    ScriptedSerialLink link;
    ManualClock clock(kAfternoon);
    ProgramHarness h(link, clock);

    ASSERT_TRUE(h.startUp());
    ASSERT_EQ(h.reports.size(), 1u);
    EXPECT_EQ(h.reports[0].number.toStdString(), "Error number 57");
    EXPECT_TRUE(h.reports[0].description.contains(QLatin1String("full"))) << h.reports[0].description.toStdString();
    EXPECT_EQ(h.boxes.size(), 1u); // the welcome: still a first run
    // Neither an empty marker (which would make the next start look like a later one) nor an
    // empty settings file.
    EXPECT_EQ(disk.entries().join(QLatin1Char(',')).toStdString(), "");
    EXPECT_EQ(h.ends, 0);
}
