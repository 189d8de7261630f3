// A day across midnight: a simulated household monitor feeds the whole program for 26 hours
// of a fast-running clock, over two midnights (the second one a new year, and with the line
// silent through its first minute), and the days are recalled afterwards.
#include "support/ProgramHarness.h"
#include "support/TestFolder.h"

#include "device/MonitorSimulation.h"
#include "device/PacketDecoder.h"
#include "device/ScriptedSerialLink.h"
#include "live/Acquisition.h"
#include "recall/RecallPass.h"
#include "ui/MainWindow.h"
#include "ui/RecallWindow.h"
#include "ui/TraceBox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMap>
#include <gtest/gtest.h>
#include <array>

using namespace corvane;
using namespace corvane::test;

namespace {

// A Sunday evening; the device, which starts with the program, then reports three seconds
// off the minute, so the first minute of a day begins with passes that see no reading.
const QDateTime kStart(QDate(2007, 12, 30), QTime(21, 59, 57));
const QDateTime kFirstMidnight(QDate(2007, 12, 31), QTime(0, 0, 0));      // Monday
const QDateTime kSecondMidnight(QDate(2008, 1, 1), QTime(0, 0, 0));       // Tuesday, a new year
const QDateTime kEnd = kSecondMidnight.addSecs(3 * 60);                   // 26 hours later
// The line is silent from half a minute before the second midnight until 90 s after it.
const QDateTime kSilentFrom = kSecondMidnight.addSecs(-30);
const QDateTime kSilentUntil = kSecondMidnight.addSecs(90);

QString dayNameOfDate(const QDate& date)
{
    static const char* const names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    return QString::fromLatin1(names[date.dayOfWeek() - 1]);
}

QString logNameOf(const QDate& date) { return QStringLiteral("Mains") + date.toString(QStringLiteral("MM-dd-yyyy")) + QStringLiteral(".txt"); }

// Fine steps near each midnight, so the first minute of a day is passed through second by second.
qint64 stepMsAt(const QDateTime& now)
{
    for (const QDateTime& midnight : {kFirstMidnight, kSecondMidnight}) {
        if (std::abs(now.secsTo(midnight)) <= 150)
            return 1000;
    }
    return 10'000;
}

// What the program must have logged: every reading the decoder accepts whose sample count has
// not gone back since the unit's previous reading, stamped with the clock at its arrival.
struct ExpectedLog {
    std::array<qint64, 16> previousSamples{};
    QMap<QString, QList<QByteArray>> lines; // by log name
    int accepted = 0;
    int countsWentBack = 0;
    QDateTime firstMinuteZeroReading; // of the first midnight

    void arrived(const std::vector<Packet>& packets, const QDateTime& now)
    {
        for (const Packet& packet : packets) {
            const auto* reading = std::get_if<ReadingPacket>(&packet);
            if (!reading)
                continue;
            ++accepted;
            const qint64 subSmpl = qint64(reading->samples) - previousSamples[std::size_t(reading->unit)];
            previousSamples[std::size_t(reading->unit)] = reading->samples;
            if (reading->samples == 0 || subSmpl < 0) {
                ++countsWentBack;
                continue;
            }
            lines[logNameOf(now.date())].append(
                now.toString(QStringLiteral("MM-dd-yyyy")).toLatin1() + '\\' + now.toString(QStringLiteral("HH:mm:ss")).toLatin1()
                + '\\' + QByteArray::number(reading->total) + '\\' + QByteArray::number(reading->samples) + '\\'
                + QByteArray::number(reading->unit) + '\\');
            if (!firstMinuteZeroReading.isValid() && now >= kFirstMidnight && now < kFirstMidnight.addSecs(60))
                firstMinuteZeroReading = now;
        }
    }
};

struct RecallResult {
    QString fileLine;
    int strokes = 0;
    double totalCost = 0;
    int unitsCosted = 0;
};

} // namespace

TEST(Midnight, TwentySixHoursAcrossMidnightLogEveryReadingOnceInItsDayAndRecallBothDays)
{
    TestFolder folder;
    ManualClock clock(kStart);
    ScriptedSerialLink link;
    MonitorSimulation::Options options;
    options.seed = 7;
    options.reportEveryMs = 30'000; // each of the six units reports twice a minute
    MonitorSimulation device(options, kStart);
    ProgramHarness h(link, clock);
    ASSERT_TRUE(h.startUp());
    AcquisitionTiming timing = h.program.acquisition().timing();
    timing.gatherMs = 0; // the clock is the test's: nothing to gather for
    // A batch that ran out of its time would hand back before its poll head showed what the
    // last packet did (the day name it turned), leaving the rest to the next batch: one batch a
    // step, however slow the machine, so the window is looked at with every step settled.
    timing.batchBudgetMs = 1'000'000;
    h.program.acquisition().setTiming(timing);
    const QLabel* dateLine = h.program.mainWindow().label(QStringLiteral("Label10"));
    ASSERT_NE(dateLine, nullptr);

    h.clickMain(QStringLiteral("StartIt"));
    ASSERT_TRUE(h.program.acquisition().isRunning());

    PacketDecoder reference;
    ExpectedLog expected;
    int iterations = 0;
    int dateLineMismatches = 0;
    int oldDayNameOnNewDate = 0; // passes in the new day before its first reading
    QString firstMismatch;
    QElapsedTimer wall;
    wall.start();
    while (clock.now() < kEnd) {
        const qint64 step = stepMsAt(clock.now());
        clock.advanceMs(step);
        const QByteArray sentNow = device.advance(step);
        const QDateTime now = clock.now();
        if (!(now > kSilentFrom && now <= kSilentUntil) && !sentNow.isEmpty()) {
            std::vector<Packet> packets;
            reference.feed(sentNow, packets);
            expected.arrived(packets, now);
            link.deliver(sentNow);
        }
        h.program.acquisition().checkNow(); // the tick that a second of real time would bring

        // Until the routine has taken everything and its poll head has shown the new time.
        const int minuteOfDay = now.time().hour() * 60 + now.time().minute();
        const QString timeDue = now.toString(QStringLiteral("MM-dd-yyyy HH:mm:ss"));
        QElapsedTimer waited;
        waited.start();
        do {
            QCoreApplication::processEvents();
        } while ((link.waiting() > 0 || h.program.acquisition().hasUnhandledPackets()
                  || h.program.module().MinuteOfDay != minuteOfDay || !dateLine->text().endsWith(timeDue))
                 && waited.elapsed() < 10'000);
        ASSERT_EQ(link.waiting(), 0) << "the routine stopped reading at " << now.toString().toStdString();
        ASSERT_FALSE(h.program.acquisition().hasUnhandledPackets()) << "packets left at " << now.toString().toStdString();
        ASSERT_EQ(h.program.module().MinuteOfDay, minuteOfDay) << now.toString().toStdString();
        ASSERT_TRUE(dateLine->text().endsWith(timeDue)) << dateLine->text().toStdString() << " at " << timeDue.toStdString();
        ASSERT_TRUE(h.program.acquisition().isRunning()) << h.reports.front().description.toStdString();
        ++iterations;

        // The date line follows the clock; its day name turns only with a reading logged in
        // the first minute of a day.
        const bool turned = expected.firstMinuteZeroReading.isValid() && now >= expected.firstMinuteZeroReading;
        const QString dayName = turned ? dayNameOfDate(kFirstMidnight.date()) : dayNameOfDate(kStart.date());
        const QString shown = dayName + QLatin1Char(' ') + now.toString(QStringLiteral("MM-dd-yyyy HH:mm:ss"));
        if (!turned && now >= kFirstMidnight)
            ++oldDayNameOnNewDate;
        if (dateLine->text() != shown && dateLineMismatches++ == 0)
            firstMismatch = dateLine->text() + QStringLiteral(" where ") + shown + QStringLiteral(" was due");
    }
    const qint64 feedMs = wall.elapsed();
    h.clickMain(QStringLiteral("StopIt"));
    ASSERT_TRUE(waitUntil([&] { return !link.isOpen(); }));
    EXPECT_TRUE(h.reports.empty()) << h.reports.front().description.toStdString();
    EXPECT_EQ(dateLineMismatches, 0) << firstMismatch.toStdString();
    EXPECT_GT(oldDayNameOnNewDate, 0) << "no pass ran between midnight and the first reading";
    // With no reading in the first minute of the new year, the day name stays Monday's.
    EXPECT_EQ(h.program.module().DayName.toStdString(), "Mon");
    ASSERT_TRUE(expected.firstMinuteZeroReading.isValid());

    // Every accepted reading is in exactly one daily file, the one of the day it arrived on.
    EXPECT_GT(expected.accepted, 18'000);
    EXPECT_GT(device.restarts(), 0);
    EXPECT_GT(expected.countsWentBack, 0) << "the device never restarted its counts during the run";
    const QDate days[] = {kStart.date(), kFirstMidnight.date(), kSecondMidnight.date()};
    int logged = 0;
    for (const QDate& day : days) {
        const QString name = logNameOf(day);
        const QByteArray bytes = folder.read(name);
        const QList<QByteArray> lines = crlfLines(bytes);
        EXPECT_TRUE(bytes.endsWith("\r\n")) << name.toStdString();
        EXPECT_EQ(asText(lines), asText(expected.lines.value(name))) << name.toStdString();
        logged += int(lines.size());
    }
    EXPECT_EQ(logged, expected.accepted - expected.countsWentBack);
    const QList<QByteArray> monday = crlfLines(folder.read(logNameOf(kFirstMidnight.date())));
    ASSERT_FALSE(monday.isEmpty());
    EXPECT_TRUE(monday.front().startsWith("12-31-2007\\00:00:")) << "the new day's log starts at " << monday.front().toStdString();
    const QList<QByteArray> newYear = crlfLines(folder.read(logNameOf(kSecondMidnight.date())));
    ASSERT_FALSE(newYear.isEmpty());
    EXPECT_TRUE(newYear.front().startsWith("01-01-2008\\00:01:")) << newYear.front().toStdString();

    // Recall: each day alone, then all three together.
    h.clickMain(QStringLiteral("Recall"));
    auto recall = [&](int mode, const QString& from, const QString& to) {
        h.clickRecall(QStringLiteral("Option1(%1)").arg(mode));
        h.setRecallText(QStringLiteral("Text1(%1)").arg(mode == 3 ? 3 : 0), from);
        if (mode == 1)
            h.setRecallText(QStringLiteral("Text1(1)"), to);
        h.clickRecall(QStringLiteral("StartIt"));
        EXPECT_TRUE(waitUntil([&] { return !h.program.recallPass().isRunning(); }, 10'000));
        RecallResult r;
        r.fileLine = h.program.recallWindow().caption(QStringLiteral("Label2"));
        r.strokes = h.program.recallWindow().traceBox()->linesSinceClear();
        r.totalCost = h.program.module().TotalCost;
        for (int unit = 1; unit <= 15; ++unit)
            r.unitsCosted += h.program.module().UnitCost[std::size_t(unit)] > 0 ? 1 : 0;
        return r;
    };
    double sumOfDays = 0;
    for (const QDate& day : days) {
        const QString date = day.toString(QStringLiteral("MM-dd-yyyy"));
        const RecallResult r = recall(3, date, QString());
        EXPECT_EQ(r.fileLine, QStringLiteral("File = ") + logNameOf(day));
        EXPECT_GT(r.strokes, 0) << date.toStdString();
        EXPECT_GT(r.totalCost, 0) << date.toStdString();
        EXPECT_GE(r.unitsCosted, 3) << date.toStdString(); // even at night, several loads draw
        sumOfDays += r.totalCost;
    }
    const RecallResult all = recall(1, QStringLiteral("12-30-2007"), QStringLiteral("01-01-2008"));
    EXPECT_EQ(all.fileLine, QStringLiteral("File = ") + logNameOf(kSecondMidnight.date()));
    EXPECT_NEAR(all.totalCost, sumOfDays, 1e-6 * sumOfDays);
    EXPECT_TRUE(h.reports.empty()) << h.reports.front().description.toStdString();
    EXPECT_EQ(h.ends, 0);
    RecordProperty("feed_iterations", iterations);
    RecordProperty("feed_wall_ms", int(feedMs));
}
