// logged_kwh and logged_hours count only the time the logging covered, next to the
// recall window's rule that charges a unit's first record of a day from midnight.
#include "ReportLogs.h"
#include "recall/QStringPrinting.h"

#include "report/EnergyReport.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// 15 A at 240 V: 3.6 kW.
constexpr int kFull = 1100;
constexpr double kFullKw = 3.6;

const ReportRow& unitRow(const ReportResult& result, const QString& period, int unit)
{
    for (const ReportRow& row : result.rows)
        if (row.period == period && row.unit == unit)
            return row;
    static const ReportRow none;
    ADD_FAILURE() << "no row for unit " << unit << " in " << period.toStdString();
    return none;
}

ReportResult run(const TestFolder& folder, const QDate& first, const QDate& last)
{
    ReportRequest request;
    request.folder = folder.path();
    request.days = daysFrom(first, last);
    request.settings.kwHrCost = 10;
    return energyReport(request);
}

} // namespace

TEST(LoggedEnergy, ADayWhoseLoggingStartsAt2033)
{
    TestFolder folder;
    const QDate day(2025, 3, 4);
    LogWriter w;
    folder.write(logName(day), w.records(day, 2, rawFor(kFull), {20 * 60 + 33, 20 * 60 + 34, 20 * 60 + 35}));
    const ReportRow& row = unitRow(run(folder, day, day), QStringLiteral("03-04-2025"), 2);

    // The recall rule: the first record stands for 00:00 to 20:33.
    EXPECT_DOUBLE_EQ(row.energy.kwHours, kFullKw * (20 * 60 + 35) / 60.0);
    EXPECT_NEAR(row.energy.cost, row.energy.kwHours * 0.10, 1e-12);
    // What was logged: two minutes.
    EXPECT_DOUBLE_EQ(row.energy.loggedHours, 2 / 60.0);
    EXPECT_DOUBLE_EQ(row.energy.loggedKwHours, kFullKw * 2 / 60.0);
    EXPECT_DOUBLE_EQ(row.energy.tariffCost, row.energy.loggedKwHours * 0.10);
}

TEST(LoggedEnergy, AGapOfTwoHoursAddsNothing)
{
    TestFolder folder;
    const QDate day(2025, 3, 4);
    LogWriter w;
    // 10:00 to 10:05, nothing until 12:05, then to 12:10; the ten-minute edge counts.
    QByteArray log = w.records(day, 5, rawFor(kFull), minutesFromTo(600, 605));
    log += w.records(day, 5, rawFor(kFull), minutesFromTo(725, 730));
    log += w.records(day, 5, rawFor(kFull), {740, 751});
    folder.write(logName(day), log);
    const ReportRow& row = unitRow(run(folder, day, day), QStringLiteral("03-04-2025"), 5);

    EXPECT_DOUBLE_EQ(row.energy.loggedHours, (5 + 5 + 10) / 60.0);
    EXPECT_NEAR(row.energy.loggedKwHours, kFullKw * 20 / 60.0, 1e-12);
    EXPECT_NEAR(row.energy.kwHours, kFullKw * 751 / 60.0, 1e-9) << "the recall rule counts the gaps";
}

TEST(LoggedEnergy, ADayContinuedFromThePreviousMidnight)
{
    TestFolder folder;
    const QDate before(2025, 12, 31);
    const QDate day(2026, 1, 1);
    LogWriter w;
    // Unit 1 logs on over midnight; unit 3 stopped at 23:45, too long before it.
    folder.write(logName(before), w.records(before, 1, rawFor(kFull), minutesFromTo(1435, 1439))
                                      + w.records(before, 3, rawFor(kFull), {1425}));
    folder.write(logName(day), w.records(day, 1, rawFor(kFull), minutesFromTo(0, 3))
                                   + w.records(day, 3, rawFor(kFull), {1, 2}));

    for (const QDate& first : {before, day}) { // the day before is read for its tail either way
        const ReportResult result = run(folder, first, day);
        const ReportRow& one = unitRow(result, QStringLiteral("01-01-2026"), 1);
        EXPECT_DOUBLE_EQ(one.energy.loggedHours, 4 / 60.0) << "23:59 to 00:03";
        EXPECT_NEAR(one.energy.kwHours, kFullKw * 3 / 60.0, 1e-12) << "the recall rule: from 00:00";
        const ReportRow& three = unitRow(result, QStringLiteral("01-01-2026"), 3);
        EXPECT_DOUBLE_EQ(three.energy.loggedHours, 1 / 60.0) << "23:45 to 00:01 is a gap";
    }

    // Without the day before, the first record opens nothing.
    TestFolder alone;
    alone.write(logName(day), folder.read(logName(day)));
    EXPECT_DOUBLE_EQ(unitRow(run(alone, day, day), QStringLiteral("01-01-2026"), 1).energy.loggedHours, 3 / 60.0);
}

TEST(LoggedEnergy, ATotalRowsHoursAreTheTimeAnyUnitWasLogged)
{
    TestFolder folder;
    const QDate before(2025, 12, 31);
    const QDate day(2026, 1, 1);
    LogWriter w;
    // 1 January: units 1 and 2 over the same hour, unit 4 over a later half hour, unit 1 on
    // from 23:55 the evening before (its join overlaps unit 6's last minutes of the old day).
    folder.write(logName(before), w.records(before, 1, rawFor(kFull), {1435}) + w.records(before, 6, rawFor(kFull), {1436, 1439}));
    folder.write(logName(day), w.records(day, 1, rawFor(kFull), minutesFromTo(1, 61))
                                   + w.records(day, 2, rawFor(kFull), minutesFromTo(1, 61))
                                   + w.records(day, 4, rawFor(kFull), minutesFromTo(100, 130)));

    const auto totalHours = [](const ReportResult& result, const QString& period) {
        for (const ReportRow& row : result.rows)
            if (row.period == period && row.unit == 0)
                return row.energy.loggedHours;
        ADD_FAILURE() << "no total row for " << period.toStdString();
        return -1.0;
    };
    const ReportResult result = run(folder, before, day);
    EXPECT_NEAR(unitRow(result, QStringLiteral("01-01-2026"), 1).energy.loggedHours, 66 / 60.0, 1e-9);
    EXPECT_DOUBLE_EQ(totalHours(result, QStringLiteral("01-01-2026")), (66 + 30) / 60.0)
        << "23:55 to 01:01 and 01:40 to 02:10, not the units' hours added";
    EXPECT_DOUBLE_EQ(totalHours(result, QStringLiteral("12-31-2025")), 3 / 60.0);
    // The range: unit 6's 23:56 to 23:59 lies inside unit 1's join.
    EXPECT_DOUBLE_EQ(totalHours(result, QStringLiteral("12-31-2025 to 01-01-2026")), (66 + 30) / 60.0);
    ASSERT_FALSE(result.whole.empty());
    EXPECT_EQ(result.whole.back().period, QStringLiteral("12-31-2025 to 01-01-2026"));
    EXPECT_DOUBLE_EQ(result.whole.back().energy.loggedHours, (66 + 30) / 60.0);
}
