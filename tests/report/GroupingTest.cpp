/*
 * Checks how days are gathered into periods, from the label of a single date up to whole reports.
 * The report tests write logs with a LogWriter into a TestFolder and then either run the report
 * program as a function and read its CSV, or call energyReport directly and compare its rows. Days
 * without a log are left out on purpose, so that their absence from the rows and their mention
 * among the missing days are covered too.
 */
#include "ReportLogs.h"
#include "recall/QStringPrinting.h"

#include "report/EnergyReport.h"
#include "report/ReportPeriod.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

// A week belongs to the year that holds its Thursday, so its label can carry another year than the
// date. The Thursday of 29 December 2025's week is 1 January 2026, giving 2026-W01; that of 1
// January 2027 is 31 December 2026, giving 2026-W53. Day and month labels keep the date's own
// year.
TEST(Grouping, PeriodLabels)
{
    const struct {
        QDate date;
        const char* day;
        const char* week;
        const char* month;
    } cases[] = {
        {QDate(2025, 2, 12), "02-12-2025", "2025-W07", "02-2025"},
        {QDate(2025, 12, 28), "12-28-2025", "2025-W52", "12-2025"},
        {QDate(2025, 12, 29), "12-29-2025", "2026-W01", "12-2025"}, // a Monday: its week is 2026's first
        {QDate(2027, 1, 1), "01-01-2027", "2026-W53", "01-2027"},   // a Friday in 2026's last week
    };
    for (const auto& c : cases) {
        EXPECT_EQ(periodOf(c.date, Grouping::Day), QString::fromLatin1(c.day));
        EXPECT_EQ(periodOf(c.date, Grouping::Week), QString::fromLatin1(c.week));
        EXPECT_EQ(periodOf(c.date, Grouping::Month), QString::fromLatin1(c.month));
    }
}

TEST(Grouping, DateTextsAreStrict)
{
    EXPECT_EQ(parseDateText(QStringLiteral("02-29-2024")), QDate(2024, 2, 29));
    // The texts fail for different reasons: a day that year lacks, missing leading zeros, slashes,
    // a thirteenth month, a trailing space, and no text at all.
    for (const char* bad : {"02-29-2025", "2-9-2025", "02/09/2025", "13-01-2025", "02-09-2025 ", ""})
        EXPECT_FALSE(parseDateText(QString::fromLatin1(bad))) << bad;
}

// The week figures follow from counting logged days at 3.6 kWh each: 27 and 28 December give 7.2,
// the six logged days from 29 December to 4 January give 21.6, and 5 January alone gives 3.6.
TEST(Grouping, WeeksAndMonthsAcrossAYearEnd)
{
    TestFolder folder;
    LogWriter w;
    // Saturday 27 December 2025 to Monday 5 January 2026, one unit, one hour a day at
    // full scale; 1 January has no log.
    const QDate first(2025, 12, 27);
    const QDate last(2026, 1, 5);
    for (QDate d = first; d <= last; d = d.addDays(1))
        if (d != QDate(2026, 1, 1))
            folder.write(logName(d), w.records(d, 4, rawFor(1100), {0, 60}));

    // Runs the report with one grouping and returns the period and energy of its total rows. The
    // two messages are compared whole, so any further message would fail the test too.
    auto periodsOf = [&](const char* by) {
        const auto result = report(folder, {QStringLiteral("--from"), dateTextOf(first), QStringLiteral("--to"),
                                            dateTextOf(last), QStringLiteral("--by"), QString::fromLatin1(by),
                                            QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--cost"),
                                            QStringLiteral("10")});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(QString::fromUtf8(result.err), QString::fromUtf8(QByteArray("corvane-report: no ") + QDir(folder.path()).filePath(QStringLiteral("CorvaneSettings.txt")).toUtf8()
                                  + ": the cost, bias, multiplier and voltage are the program's defaults\n"
                                    "corvane-report: no log for 1 day: 01-01-2026\n"));
        std::vector<std::pair<QString, QString>> periods; // period, kwh of the total row
        // The third column holds the name, which is "total" for a period's sum; unit rows are
        // skipped.
        for (const QStringList& row : csvRows(result.out))
            if (row[2] == QLatin1String("total"))
                periods.emplace_back(row[0], row[3]);
        return periods;
    };
    using P = std::vector<std::pair<QString, QString>>;
    // 3.6 kW for an hour a day.
    // After the periods, the whole range.
    EXPECT_EQ(periodsOf("week"), (P{{"2025-W52", "7.200"}, {"2026-W01", "21.600"}, {"2026-W02", "3.600"},
                                    {"12-27-2025 to 01-05-2026", "32.400"}}));
    // Five logged days in December make 18.0 kWh and four in January make 14.4.
    EXPECT_EQ(periodsOf("month"), (P{{"12-2025", "18.000"}, {"01-2026", "14.400"}, {"12-27-2025 to 01-05-2026", "32.400"}}));
    // Nine logged days and the row for the whole range.
    EXPECT_EQ(periodsOf("day").size(), 10u) << "the missing day has no rows";
}

TEST(Grouping, ReadingOnSeveralThreadsChangesNoFigure)
{
    TestFolder folder;
    LogWriter w;
    // Three weeks, more days than the readers hold at once, with some days missing.
    const QDate first(2025, 3, 1);
    // Days 3, 8, 13 and 18 get no log, which are the four missing days expected at the end. Unit,
    // level, start and step vary with the day, so a day counted in the wrong place would change
    // the sums.
    for (int d = 0; d < 21; ++d)
        if (d % 5 != 3)
            folder.write(logName(first.addDays(d)),
                         w.records(first.addDays(d), 1 + d % 3, rawFor(100 + d * 40), minutesFromTo(d * 10, 1439, 3 + d % 4)));
    ReportRequest request;
    request.folder = folder.path();
    request.days = daysFrom(first, first.addDays(20));
    request.grouping = Grouping::Week;
    request.threads = 1;
    const ReportResult one = energyReport(request);
    request.threads = 2;
    const ReportResult two = energyReport(request);
    ASSERT_EQ(one.rows.size(), two.rows.size());
    // Keeps the loop below from passing on a nearly empty report.
    EXPECT_GT(one.rows.size(), 8u);
    for (std::size_t i = 0; i < one.rows.size(); ++i) {
        EXPECT_EQ(one.rows[i].period, two.rows[i].period);
        EXPECT_EQ(one.rows[i].unit, two.rows[i].unit);
        // Compared exactly, not nearly: floating-point sums depend on the order of adding, so the
        // days must be added in the same order however the threads finish.
        EXPECT_EQ(one.rows[i].energy.cost, two.rows[i].energy.cost);
        EXPECT_EQ(one.rows[i].energy.loggedKwHours, two.rows[i].energy.loggedKwHours);
    }
    EXPECT_EQ(one.missing, two.missing);
    EXPECT_EQ(one.missing.size(), 4u);
}
