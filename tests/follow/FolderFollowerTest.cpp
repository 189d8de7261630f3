/*
 * Runs a FolderFollower on a real temporary folder and checks its state against what the report
 * counts from the same files. Records written to a log reach the follower through the event loop,
 * so the tests wait for them with waitUntil, and readings come back by signal into the fixture's
 * lists. The clock and the timers are manual: time stands still until a test sets or advances it.
 * The clock and the starting files have to be in place before follow(), since what is there at the
 * start is taken as state and not as new readings.
 */
#include "FollowFixture.h"

#include "support/HostileFiles.h"
#include "support/ManualTimers.h"
#include "support/WaitUntil.h"
#include "logfile/LoggingLock.h"

#include <QDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// The fixture's clock stands at noon of this day unless a test sets it otherwise.
const QDate kDay(2025, 2, 11);

class FollowerTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    // The name goes by the manual clock, so moving the clock past midnight makes this another
    // file.
    QString todayLog() const { return path(logName(clock.now().date())); }

    // Starts the follower and waits for it to have taken the folder.
    void follow()
    {
        // The signals are connected before start(), so a problem or reading told while the folder
        // is being loaded is caught too.
        follower = std::make_unique<FolderFollower>(folder.path(), QStringLiteral("test"), clock, timers);
        QObject::connect(follower.get(), &FolderFollower::problem, [this](const QString& text) { problems << text; });
        QObject::connect(follower.get(), &FolderSource::readingTaken, [this](int unit) { taken.push_back(unit); });
        follower->start();
        ASSERT_TRUE(waitUntil([this] { return follower->isLoaded(); }));
    }
    // The count is of all readings since follow(), not since the last wait: a test that waits for
    // 1 and then for one more has to ask for 2.
    bool waitTaken(std::size_t count, int timeoutMs = 3000)
    {
        return waitUntil([&] { return taken.size() >= count; }, timeoutMs);
    }
    void expectTodayAsReported(int unit)
    {
        // The expected figures are worked out again from the files by reportedDay, and its result
        // is indexed by unit number. Without circuits the day falls back to kDay, and the null
        // check below then fails the test.
        const UnitEnergies reported = reportedDay(folder.path(), follower->state().circuits.empty() ? kDay : clock.now().date());
        const CircuitState* circuit = circuitOf(*follower, unit);
        ASSERT_NE(circuit, nullptr);
        EXPECT_NEAR(circuit->todayKwh, reported[std::size_t(unit)].loggedKwHours, 1e-9) << "unit " << unit;
        EXPECT_NEAR(circuit->todayCost, reported[std::size_t(unit)].tariffCost, 1e-9) << "unit " << unit;
    }

    TestFolder folder;
    ManualClock clock{QDateTime(kDay, QTime(12, 0))};
    ManualTimers timers{&clock}; // moves the clock on with it
    RecordMaker records;
    // Declared after the folder, clock and timers it is given, so it is destroyed before them.
    std::unique_ptr<FolderFollower> follower;
    std::vector<int> taken;
    QStringList problems;
};

TEST_F(FollowerTest, TakesTheFolderAndEachAppendedRecordAsTheReportCountsIt)
{
    // The end time is left out: the records run from 11:00 to 11:29, and the one appended below at
    // 11:30 is the next minute.
    appendTo(todayLog(), records.minutes(QDateTime(kDay, QTime(11, 0)), QDateTime(kDay, QTime(11, 30)), {{1, 300}, {3, 150}}));
    follow();
    ASSERT_EQ(follower->state().circuits.size(), 2u);
    expectTodayAsReported(1);
    expectTodayAsReported(3);
    EXPECT_TRUE(taken.empty()) << "the records at start are the state, not new readings";

    appendTo(todayLog(), records.record(QDateTime(kDay, QTime(11, 30)), 1, 600));
    ASSERT_TRUE(waitTaken(1));
    EXPECT_EQ(taken, std::vector<int>{1});
    const CircuitState* lights = circuitOf(*follower, 1);
    // 600 display units: 8.181 A by the costing's whole milliamps, at 240 V.
    EXPECT_DOUBLE_EQ(lights->currentA, 8.181);
    // 8.181 A at 240 V is 1963.44 W; the power is taken from the rounded current.
    EXPECT_DOUBLE_EQ(lights->powerW, 8.181 * 240);
    EXPECT_EQ(lights->lastReading, QDateTime(kDay, QTime(11, 30)));
    expectTodayAsReported(1);
    EXPECT_DOUBLE_EQ(lights->energyKwh, lights->todayKwh) << "no day before today";
}

TEST_F(FollowerTest, WaitsForATornLineToEnd)
{
    appendTo(todayLog(), records.minutes(QDateTime(kDay, QTime(11, 0)), QDateTime(kDay, QTime(11, 5)), {{2, 200}}));
    follow();
    const QByteArray next = records.record(QDateTime(kDay, QTime(11, 5)), 2, 900);
    appendTo(todayLog(), next.left(17));
    // Time for a wrong reading to arrive, since an empty list proves nothing straight after the
    // write.
    runEventLoopFor(150);
    EXPECT_TRUE(taken.empty()) << "half a record is no record";
    // For a record of 40 bytes this is 22 bytes from offset 17, which leaves the last one
    // unwritten. The CR alone is enough for the record to be taken.
    appendTo(todayLog(), next.mid(17, next.size() - 18)); // all but the LF of CR LF
    ASSERT_TRUE(waitTaken(1));
    // The late LF comes in front of the next record. It must neither end the first record a second
    // time nor spoil the second, so exactly two readings are expected.
    appendTo(todayLog(), next.right(1) + records.record(QDateTime(kDay, QTime(11, 6)), 2, 900));
    ASSERT_TRUE(waitTaken(2));
    EXPECT_EQ(taken, (std::vector<int>{2, 2}));
    expectTodayAsReported(2);
}

TEST_F(FollowerTest, MovesToTheNewDaysLogAtMidnightAndJoinsTheDays)
{
    const QDate before = kDay.addDays(-1);
    // The last record is at 23:55, as the end time is left out.
    appendTo(path(logName(before)), records.minutes(QDateTime(before, QTime(20, 0)), QDateTime(before, QTime(23, 56)), {{4, 500}}));
    // Set before follow(), so that the follower starts on the evening's log and the new day is
    // still to come.
    clock.set(QDateTime(before, QTime(23, 58)));
    follow();
    const double lastNight = circuitOf(*follower, 4)->energyKwh;
    int dayChanged = 0;
    QObject::connect(follower.get(), &FolderSource::dayChanged, [&] { ++dayChanged; });

    records.newFile();
    appendTo(path(logName(kDay)), records.minutes(QDateTime(kDay, QTime(0, 1)), QDateTime(kDay, QTime(0, 3)), {{4, 500}}));
    runEventLoopFor(50); // the follower sees the new log made
    EXPECT_EQ(dayChanged, 0) << "a new day's log before midnight by the clock is not followed yet";
    // From 23:58 the clock goes to 00:02. The timers due on the way run inside this call, so the
    // day change is checked at once without a wait.
    timers.advanceMs(4 * 60 * 1000); // past midnight
    ASSERT_EQ(dayChanged, 1);
    const CircuitState* heater = circuitOf(*follower, 4);
    // 23:55 to 00:01 is six minutes: within ten, so the new day's first record counts from 23:55.
    const UnitEnergies reported = reportedDay(folder.path(), kDay);
    EXPECT_NEAR(heater->todayKwh, reported[4].loggedKwHours, 1e-9);
    EXPECT_GT(heater->todayKwh, 0);
    // The total runs on across midnight while today's count starts again from zero.
    EXPECT_NEAR(heater->energyKwh, lastNight + heater->todayKwh, 1e-9);
}

TEST_F(FollowerTest, NoIntervalFromMidnightWhenTheDayBeforeEndedEarly)
{
    const QDate before = kDay.addDays(-1);
    // The last record is at 22:59, 66 minutes before the new day's first one at 00:05 and so
    // beyond the ten minutes that may be bridged.
    appendTo(path(logName(before)), records.minutes(QDateTime(before, QTime(20, 0)), QDateTime(before, QTime(23, 0)), {{4, 500}}));
    records.newFile();
    // The range of one minute gives a single record, at 00:05.
    appendTo(todayLog(), records.minutes(QDateTime(kDay, QTime(0, 5)), QDateTime(kDay, QTime(0, 6)), {{4, 500}}));
    follow();
    EXPECT_EQ(circuitOf(*follower, 4)->todayKwh, 0) << "a lone first record opens no interval";
    const UnitEnergies lastNight = reportedDay(folder.path(), before);
    EXPECT_NEAR(circuitOf(*follower, 4)->energyKwh, lastNight[4].loggedKwHours, 1e-9);
}

TEST_F(FollowerTest, AReplacedOrShortenedLogIsReadAgainAndTheEnergyDoesNotFall)
{
    // An hour at 700, to be replaced below by ten minutes at 300, so the recounted day is clearly
    // smaller.
    appendTo(todayLog(), records.minutes(QDateTime(kDay, QTime(10, 0)), QDateTime(kDay, QTime(11, 0)), {{1, 700}}));
    follow();
    const double before = circuitOf(*follower, 1)->energyKwh;

    // Put in place as a save does: a new file renamed over the log.
    RecordMaker fresh;
    // Written in the same folder, so the rename swaps the log in one step and the follower never
    // meets it half written.
    QFile replacement(path(QStringLiteral("new.tmp")));
    ASSERT_TRUE(replacement.open(QIODevice::WriteOnly));
    replacement.write(fresh.minutes(QDateTime(kDay, QTime(10, 0)), QDateTime(kDay, QTime(10, 10)), {{1, 300}}));
    replacement.close();
    ASSERT_EQ(::rename(QFile::encodeName(replacement.fileName()).constData(), QFile::encodeName(todayLog()).constData()), 0);
    // Today's count may fall with the new file. Half is a wide margin: the replacement has both
    // fewer minutes and a lower reading.
    ASSERT_TRUE(waitUntil([&] { return circuitOf(*follower, 1)->todayKwh < before / 2; }));
    expectTodayAsReported(1);
    EXPECT_GE(circuitOf(*follower, 1)->energyKwh, before);

    // Cut shorter in place, then grown again: read from the start, the energy going on from where it stood.
    const double held = circuitOf(*follower, 1)->energyKwh;
    // Unlike the rename, this keeps the same file, so the change shows in its size and not in its
    // identity.
    ASSERT_EQ(::truncate(QFile::encodeName(todayLog()).constData(), 0), 0);
    appendTo(todayLog(), fresh.minutes(QDateTime(kDay, QTime(10, 10)), QDateTime(kDay, QTime(10, 12)), {{1, 300}}));
    // The last reading was at 10:09 in the replaced log, so 10:11 can come only from the records
    // written after the cut.
    ASSERT_TRUE(waitUntil([&] { return circuitOf(*follower, 1)->lastReading == QDateTime(kDay, QTime(10, 11)); }));
    EXPECT_GE(circuitOf(*follower, 1)->energyKwh, held);
}

TEST_F(FollowerTest, ALogThatBecomesAPipeAFolderADeviceOrADanglingLinkIsRefusedWithoutAHang)
{
    HangGuard guard(60);
    struct Case {
        const char* what;
        std::function<bool(const QString&)> make;
    };
    // Opening a pipe that has no writer blocks, and reading /dev/zero never comes to an end, so
    // the follower has to see what kind of file it is before it reads.
    const std::vector<Case> cases{
        {"pipe", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0644) == 0; }},
        {"folder", [](const QString& p) { return QDir().mkdir(p); }},
        {"link to a device", [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); }},
        {"dangling link", [](const QString& p) { return QFile::link(QStringLiteral("/nonexistent/disk/log.txt"), p); }},
    };
    appendTo(todayLog(), records.minutes(QDateTime(kDay, QTime(10, 0)), QDateTime(kDay, QTime(10, 30)), {{5, 400}}));
    follow();
    // Goes up with each case, so the reading waited for, 11:29 and then 12:29 and so on, cannot be
    // one left from the case before.
    int hour = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double energy = circuitOf(*follower, 5)->energyKwh;
        problems.clear();
        // The name has to be free first, as making a pipe, folder or link fails where a file
        // already is.
        ASSERT_EQ(::unlink(QFile::encodeName(todayLog()).constData()), 0);
        ASSERT_TRUE(c.make(todayLog()));
        // A dangling link need not be reported, but the limit of one report below holds for it
        // too.
        if (std::string(c.what) != "dangling link")
            EXPECT_TRUE(waitUntil([&] { return !problems.isEmpty(); }, 2000)) << "said once";
        // Leaves time for a repeated report, which would break the limit of one.
        runEventLoopFor(50);
        EXPECT_LE(problems.size(), 1);
        EXPECT_DOUBLE_EQ(circuitOf(*follower, 5)->energyKwh, energy) << "what was taken stays";
        ::rmdir(QFile::encodeName(todayLog()).constData());
        ::unlink(QFile::encodeName(todayLog()).constData());
        // A plain file again: followed from its start.
        RecordMaker fresh;
        // rmdir has cleared the folder and unlink the other kinds, so this makes a new plain log.
        appendTo(todayLog(), fresh.minutes(QDateTime(kDay, QTime(hour, 0)), QDateTime(kDay, QTime(hour, 30)), {{5, 400}}));
        ASSERT_TRUE(waitUntil([&] { return circuitOf(*follower, 5)->lastReading == QDateTime(kDay, QTime(hour, 29)); }));
        ++hour;
    }
}

TEST_F(FollowerTest, AHugeLineIsPassedOverInBoundedMemory)
{
    appendTo(todayLog(), records.minutes(QDateTime(kDay, QTime(10, 0)), QDateTime(kDay, QTime(10, 5)), {{6, 400}}));
    follow();
    // Taken after the load, so only what following the huge line adds is measured. A peak does not
    // go down again, so a buffer that was freed in the meantime still counts.
    const long before = peakMemoryKb();
    const QByteArray block(1 << 20, 'x');
    // 64 blocks of 1 MiB without a line end make one line of 64 MiB, four times the growth allowed
    // below.
    for (int i = 0; i < 64; ++i)
        appendTo(todayLog(), block);
    // The CR LF ends the huge line, so the record behind it stands on a line of its own and must
    // still be taken.
    appendTo(todayLog(), "\r\n" + records.record(QDateTime(kDay, QTime(10, 5)), 6, 400));
    ASSERT_TRUE(waitTaken(1, 10000));
    EXPECT_EQ(circuitOf(*follower, 6)->lastReading, QDateTime(kDay, QTime(10, 5)));
    EXPECT_LT(peakMemoryKb() - before, 16 * 1024) << "64 MiB of line kept in memory";
}

TEST_F(FollowerTest, TheLineFollowsTheLoggingLocksHolderAndTheClock)
{
    appendTo(todayLog(), records.minutes(QDateTime(kDay, QTime(11, 0)), QDateTime(kDay, QTime(11, 5)), {{1, 300}}));
    follow();
    // Nobody holds the lock yet, so the line is idle although the log has records.
    EXPECT_EQ(follower->state().line, FolderLine::Idle);
    EXPECT_FALSE(QFile::exists(path(LoggingLock::fileName()))) << "the follower made the lock file";

    int lineChanged = 0;
    QObject::connect(follower.get(), &FolderSource::lineChanged, [&] { ++lineChanged; });
    // The no-data text expected below names the device that stands in this holder text.
    LoggingLock lock(QStringLiteral("corvane-logger pid 1 on /dev/ttyUSB0"));
    ASSERT_EQ(lock.take(), LoggingLock::Taken::Held);
    // The last record is from 11:04 and the clock says 12:00, yet the line is up: the wait for
    // data starts when the lock is taken, not at the last record.
    ASSERT_TRUE(waitUntil([&] { return follower->state().line == FolderLine::Up; }));

    // Stops one second short of the limit; the next step goes one second past it, so the limit is
    // tested from both sides.
    timers.advanceMs(FolderFollower::kNoDataAfterMs - 1000);
    EXPECT_EQ(follower->state().line, FolderLine::Up) << "not two minutes yet";
    timers.advanceMs(2000);
    EXPECT_EQ(follower->state().line, FolderLine::NoData);
    EXPECT_EQ(follower->state().lineText,
              QStringLiteral("No data from /dev/ttyUSB0 for 2 minutes \u2014 check the cable and the speed"));
    timers.advanceMs(60 * 1000);
    EXPECT_TRUE(follower->state().lineText.contains(QLatin1String("for 3 minutes"))) << "the minutes go on counting";

    // Stamped with the manual clock's present time, so it counts as fresh data and ends the
    // no-data state.
    appendTo(todayLog(), records.record(clock.now(), 1, 300));
    ASSERT_TRUE(waitUntil([&] { return follower->state().line == FolderLine::Up; }));
    EXPECT_TRUE(follower->state().lineText.isEmpty());

    lock.release();
    ASSERT_TRUE(waitUntil([&] { return follower->state().line == FolderLine::Idle; }));
    // Idle to up, to no data, to up and back to idle makes four changes. More are allowed, since
    // the text changes as the minutes go on.
    EXPECT_GE(lineChanged, 4);
}

TEST_F(FollowerTest, TheHolderSayingItWaitsForItsDeviceIsWaitingWithTheStripsText)
{
    appendTo(todayLog(), records.minutes(QDateTime(kDay, QTime(11, 0)), QDateTime(kDay, QTime(11, 5)), {{1, 300}}));
    follow();
    LoggingLock lock(QStringLiteral("corvane-logger pid 1 on /dev/ttyUSB0"));
    ASSERT_EQ(lock.take(), LoggingLock::Taken::Held);
    lock.sayLine({HeldLineState::Phase::Up, {}});
    ASSERT_TRUE(waitUntil([&] { return follower->state().line == FolderLine::Up; }));

    // The steps run in this order on one held lock, so each state is reached from the one before.
    // The clock stands still throughout, so the no-data step rests on the holder's word alone. The
    // waiting texts take the device from what was said, as /dev/ttyS1 shows, while the no-data
    // step says none and gets the device of the holder text.
    const struct {
        HeldLineState said;
        FolderLine line;
        QString text;
    } steps[] = {
        {{HeldLineState::Phase::WaitingForReturn, QStringLiteral("/dev/ttyUSB0")}, FolderLine::Waiting,
         QStringLiteral("Waiting for /dev/ttyUSB0 to come back \u2026")},
        {{HeldLineState::Phase::WaitingToOpen, QStringLiteral("/dev/ttyS1")}, FolderLine::Waiting,
         QStringLiteral("Waiting for /dev/ttyS1 \u2026")},
        {{HeldLineState::Phase::Up, {}}, FolderLine::Up, QString()},
        {{HeldLineState::Phase::NoData, {}}, FolderLine::NoData,
         QStringLiteral("No data from /dev/ttyUSB0 for 2 minutes \u2014 check the cable and the speed")},
        {{HeldLineState::Phase::Up, {}}, FolderLine::Up, QString()},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(heldLineText(step.said).toStdString());
        lock.sayLine(step.said);
        // Line and text are waited for together, because the two waiting steps differ in their
        // text alone.
        ASSERT_TRUE(waitUntil([&] { return follower->state().line == step.line && follower->state().lineText == step.text; }))
            << folderLineWord(follower->state().line).toStdString() << " " << follower->state().lineText.toStdString();
    }

    // Waiting is not ended by the clock; once up again, the two minutes count from then,
    // not from the last record before the wait.
    lock.sayLine({HeldLineState::Phase::WaitingForReturn, QStringLiteral("/dev/ttyUSB0")});
    ASSERT_TRUE(waitUntil([&] { return follower->state().line == FolderLine::Waiting; }));
    // Far beyond the no-data limit, so a follower that let the clock end a wait would show it
    // here.
    timers.advanceMs(10 * 60 * 1000);
    EXPECT_EQ(follower->state().line, FolderLine::Waiting);
    lock.sayLine({HeldLineState::Phase::Up, {}});
    ASSERT_TRUE(waitUntil([&] { return follower->state().line == FolderLine::Up; }));
    // Were the ten minutes of waiting counted, the line would already be without data at this
    // point.
    timers.advanceMs(FolderFollower::kNoDataAfterMs - 1000);
    EXPECT_EQ(follower->state().line, FolderLine::Up);
    timers.advanceMs(2000);
    EXPECT_EQ(follower->state().line, FolderLine::NoData);

    lock.release();
    ASSERT_TRUE(waitUntil([&] { return follower->state().line == FolderLine::Idle; }));
}

TEST_F(FollowerTest, ALowerCalibrationRecountsEveryLogButTheEnergyDoesNotFall)
{
    const QDate before = kDay.addDays(-1);
    appendTo(path(logName(before)), records.minutes(QDateTime(before, QTime(8, 0)), QDateTime(before, QTime(9, 0)), {{2, 800}}));
    records.newFile();
    appendTo(todayLog(), records.minutes(QDateTime(kDay, QTime(8, 0)), QDateTime(kDay, QTime(9, 0)), {{2, 800}}));
    follow();
    const double energy = circuitOf(*follower, 2)->energyKwh;
    const double today = circuitOf(*follower, 2)->todayKwh;

    // Half the multiplier brings the count of both days down to about half, which is the fall the
    // total must not show.
    SettingsValues halved;
    halved.calibration.multiplier = 0.5;
    int changed = 0;
    // Connected before the settings file is written, so the change cannot be missed.
    QObject::connect(follower.get(), &FolderSource::circuitsChanged, [&] { ++changed; });
    QFile settings(path(settingsFileName()));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(settingsText(halved));
    settings.close();
    ASSERT_TRUE(waitUntil([&] { return changed > 0; }));
    // Half is a rough check that the new multiplier was used; the exact figure is the report's
    // with the same multiplier, checked just below.
    EXPECT_NEAR(circuitOf(*follower, 2)->todayKwh, today / 2, 0.01);
    ReportSettings reportSettings;
    reportSettings.calibration.multiplier = 0.5;
    EXPECT_NEAR(circuitOf(*follower, 2)->todayKwh, reportedDay(folder.path(), kDay, reportSettings)[2].loggedKwHours, 1e-9);
    EXPECT_GE(circuitOf(*follower, 2)->energyKwh, energy);

    // And it goes on rising from there.
    const double held = circuitOf(*follower, 2)->energyKwh;
    // One minute after the last record at 08:59. The total has to rise at once, not stand still
    // until the lower recount has caught up with it.
    appendTo(todayLog(), records.record(QDateTime(kDay, QTime(9, 0)), 2, 800));
    ASSERT_TRUE(waitTaken(1));
    EXPECT_GT(circuitOf(*follower, 2)->energyKwh, held);
}

TEST_F(FollowerTest, NamedCircuitsAppearBeforeTheirFirstRecordAndRenamesAreTaken)
{
    appendTo(todayLog(), records.minutes(QDateTime(kDay, QTime(11, 0)), QDateTime(kDay, QTime(11, 2)), {{1, 300}}));
    // A line holds the unit, a tab and the name. Unit 9 has no record in the log, so this file
    // alone brings it in.
    folder.write(circuitsFileName(), "1\tLights\n9\tGarage\n");
    follow();
    ASSERT_EQ(follower->state().circuits.size(), 2u);
    EXPECT_EQ(circuitOf(*follower, 9)->name, QStringLiteral("Garage"));
    EXPECT_FALSE(circuitOf(*follower, 9)->hasReading);
    int changed = 0;
    QObject::connect(follower.get(), &FolderSource::circuitsChanged, [&] { ++changed; });
    folder.write(circuitsFileName(), "1\tHall lights\n9\tGarage\n");
    ASSERT_TRUE(waitUntil([&] { return changed > 0; }));
    EXPECT_EQ(circuitOf(*follower, 1)->name, QStringLiteral("Hall lights"));
}

TEST_F(FollowerTest, HeldEnergyIsNeverShownLessAndCountingGoesOnFromIt)
{
    appendTo(todayLog(), records.minutes(QDateTime(kDay, QTime(11, 0)), QDateTime(kDay, QTime(11, 10)), {{1, 300}}));
    follow();
    // Ten minutes of log are far below 1000 kWh, so the total is lifted to exactly this figure.
    follower->holdEnergyAtLeast(1, 1000);
    EXPECT_DOUBLE_EQ(circuitOf(*follower, 1)->energyKwh, 1000);
    appendTo(todayLog(), records.record(QDateTime(kDay, QTime(11, 10)), 1, 300));
    ASSERT_TRUE(waitTaken(1));
    EXPECT_GT(circuitOf(*follower, 1)->energyKwh, 1000);
    // With 600 display units at 8.181 A, 300 are about 4.09 A or 982 W, which is some 0.016 kWh in
    // a minute. The bound lets that through but not a second count of something large.
    EXPECT_LT(circuitOf(*follower, 1)->energyKwh, 1000.1);
    // The hold is a lower bound and not a setting, so 5 must not pull the total down.
    follower->holdEnergyAtLeast(1, 5); // a lower figure read back changes nothing
    EXPECT_GT(circuitOf(*follower, 1)->energyKwh, 1000);
}

} // namespace

TEST_F(FollowerTest, PricesTheFirstAppendedRecordAgainstTheLastRecordAtStart)
{
    // Only two records at start, then one far above them: the appended record's reading is
    // its own difference from the record before it, not an average with the one before that.
    QByteArray atStart = records.record(QDateTime(kDay, QTime(11, 54)), 3, 10);
    atStart += records.record(QDateTime(kDay, QTime(11, 55)), 3, 10);
    appendTo(todayLog(), atStart);
    follow();
    const CircuitState* kitchen = circuitOf(*follower, 3);
    ASSERT_NE(kitchen, nullptr);
    // At the scale of 700 display units to 9.545 A, 10 units are about 0.136 A or 33 W, which lies
    // within the bounds below.
    const double quietW = kitchen->powerW;
    EXPECT_GT(quietW, 0);
    EXPECT_LT(quietW, 100);

    appendTo(todayLog(), records.record(QDateTime(kDay, QTime(11, 57)), 3, 700));
    ASSERT_TRUE(waitTaken(1));
    // Looked up again, so the checks read the state after the append and do not rest on a pointer
    // taken before it.
    kitchen = circuitOf(*follower, 3);
    // 700 display units: 9.545 A by the costing's whole milliamps, at 240 V.
    EXPECT_DOUBLE_EQ(kitchen->currentA, 9.545);
    // 9.545 A at 240 V is 2290.8 W, and mixing in the quiet 33 W before it would give far less.
    EXPECT_DOUBLE_EQ(kitchen->powerW, 9.545 * 240);
    EXPECT_EQ(kitchen->lastReading, QDateTime(kDay, QTime(11, 57)));
    expectTodayAsReported(3);
}
