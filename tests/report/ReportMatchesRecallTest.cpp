// The report's cost of a day is what the recall window shows for that day: both run over
// the same logs with the same settings.
#include "ReportLogs.h"
#include "recall/FakeRecallView.h"
#include "recall/QStringPrinting.h"
#include "recall/RunPass.h"

#include "recall/RecallPass.h"
#include "report/EnergyReport.h"
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace {

const QDate kFirst(2025, 12, 30);
const QDate kLast(2026, 1, 1);

// The one source of settings for both sides: the report reads them from the file written into its
// folder, and the recall pass gets them through its module and view. Changing a value here changes
// both alike.
SettingsValues storedSettings()
{
    SettingsValues values;
    values.calibration.bias = -400;
    values.calibration.multiplier = 1.07;
    values.calibration.volts = 110;
    values.KwHrCost = QStringLiteral("13.7");
    return values;
}

// Three days of four units, with what the reader passes over mixed in: averages below
// the bias and above its limit, a record with no new samples, values clipped at the top,
// gaps and records out of order.
void writeLogs(const TestFolder& folder)
{
    // One writer for all the days, so each unit's running totals carry on over midnight and do not
    // start again from zero.
    LogWriter w;
    for (QDate d = kFirst; d <= kLast; d = d.addDays(1)) {
        // Shifts durations and levels a little from day to day, so that a day mistaken for another
        // gives a different cost.
        const int shift = int(kFirst.daysTo(d));
        QByteArray log;
        log += w.records(d, 1, rawFor(550), minutesFromTo(0, 90 + shift));
        log += w.records(d, 3, rawFor(123 + shift), minutesFromTo(360, 500, 7));
        log += w.records(d, 3, 300, {510});          // below the bias: passed over
        log += w.records(d, 3, 5000, {520});         // above the limit: passed over
        // The raw average is 1500; less the bias of 400 and times 1.07 that is 1177, above the
        // full scale of 1100.
        log += w.records(d, 7, rawFor(1090), {600, 605, 840, 841}); // clipped at 1.07
        log += w.records(d, 15, rawFor(37), {1200, 1190, 1439});   // one out of order
        folder.write(logName(d), log);
    }
    // A record repeating the last Samples of unit 1: not drawn, not costed.
    QByteArray last = folder.read(logName(kLast));
    // The log ends in a newline, so the last piece of the split is empty and the one before it is
    // the last record written, unit 15's at 23:59. The split takes away only the newline and
    // leaves the carriage return, so a newline is all that has to be put back.
    const QList<QByteArray> lines = last.split('\n');
    last += lines[lines.size() - 2] + '\n';
    folder.write(logName(kLast), last);
    folder.write(settingsFileName(), settingsText(storedSettings()));
}

// A recall pass with everything it needs. The pass is built from the module, the clock and the
// view, so these must be declared before it. The clock stands at noon on the day after the last
// log, so none of the three days is the current one. Set the view's mode and dates before calling
// run.
struct RecallRun {
    CorvaneModule module;
    ManualClock clock{QDateTime(QDate(2026, 1, 2), QTime(12, 0))};
    FakeRecallView view;
    RecallPass pass{module, clock, view};

    RecallRun()
    {
        const SettingsValues values = storedSettings();
        module.setCalibration(values.calibration);
        view.cost = values.KwHrCost;
    }
    // The assertions only leave this method when they fail; the calling test goes on to its own
    // checks.
    void run()
    {
        runPassToEnd(pass);
        ASSERT_FALSE(pass.isRunning());
        ASSERT_TRUE(view.errors.empty());
    }
};

// "3 £1.29" -> "1.29"
QString legendMoney(const QString& caption) { return caption.section(QStringLiteral("£"), 1); }

} // namespace

// Compares the texts a user sees: the CSV's cost column against the legend's caption for each unit
// and against Label8 for the total.
TEST(ReportMatchesRecall, EachDaysCostIsTheRecallWindowsToTheCent)
{
    TestFolder folder;
    writeLogs(folder);
    // No price is given, so it has to come from the settings file, as the bias and multiplier do.
    const auto result = report(folder, {QStringLiteral("--from"), dateTextOf(kFirst), QStringLiteral("--to"),
                                        dateTextOf(kLast), QStringLiteral("--format"), QStringLiteral("csv")});
    ASSERT_EQ(result.status, 0) << result.err.constData();
    const auto rows = csvRows(result.out);

    int compared = 0;
    for (QDate d = kFirst; d <= kLast; d = d.addDays(1)) {
        // A new pass for each day, so no cost is carried over from the day before.
        RecallRun recall;
        recall.view.mode = DateMode::SelectedDate;
        recall.view.boxes.selected = dateTextOf(d);
        recall.run();
        for (const QStringList& row : rows) {
            // This also skips the row for the whole range, whose period is two dates joined by
            // "to".
            if (row[0] != dateTextOf(d))
                continue;
            // A total row has no unit number.
            if (row[1].isEmpty()) {
                EXPECT_EQ(QStringLiteral("£") + row[4], recall.view.lastCaption(QStringLiteral("Label8"))) << row.join(QLatin1Char(',')).toStdString();
                continue;
            }
            const int unit = row[1].toInt();
            if (recall.module.UnitCost[std::size_t(unit)] > 0) {
                EXPECT_EQ(row[4], legendMoney(recall.view.legend[unit])) << row.join(QLatin1Char(',')).toStdString();
                ++compared;
            }
        }
    }
    // Units without a cost are skipped above, so this count is what notices if one of them lost
    // its records.
    EXPECT_EQ(compared, 12) << "four units on each of three days";
}

// Money texts are cut to the cent and could hide small differences, so here the doubles themselves
// must be equal. That holds only while both sides add the same intervals in the same order.
TEST(ReportMatchesRecall, CostsAreTheSameSumsNotJustTheSameCents)
{
    TestFolder folder;
    writeLogs(folder);
    const SettingsValues values = storedSettings();
    ReportRequest request;
    request.folder = folder.path();
    request.days = daysFrom(kFirst, kLast);
    request.grouping = Grouping::Week; // the three days are all in 2026-W01
    // The same price as the text "13.7" that the view is given.
    request.settings = {values.calibration, 13.7};

    RecallRun recall;
    recall.view.mode = DateMode::FromTo;
    recall.view.boxes.from = dateTextOf(kFirst);
    recall.view.boxes.to = dateTextOf(kLast);
    recall.run();

    // Read on one thread and on several, the days are added up in the same order.
    for (const int threads : {1, 3}) {
        request.threads = threads;
        const ReportResult report = energyReport(request);
        ASSERT_EQ(report.rows.size(), 5u) << "four units and the total";
        for (const ReportRow& row : report.rows) {
            EXPECT_EQ(row.period, QStringLiteral("2026-W01"));
            if (row.unit == 0)
                EXPECT_EQ(row.energy.cost, recall.module.TotalCost);
            else
                EXPECT_EQ(row.energy.cost, recall.module.UnitCost[std::size_t(row.unit)]) << "unit " << row.unit;
        }
    }
}

// Cutting each day's cost before adding loses up to a penny a day, so the range's total has to be
// summed from uncut costs. The window's total for the same range is the measure, and it must come
// out the same for every grouping.
TEST(ReportMatchesRecall, TheTotalOfARangeIsTheWindowsTotalNotTheSumOfItsCutDays)
{
    // Forty days whose costs each end in a fraction of a penny: 40 cuts lose up to 40p.
    TestFolder folder;
    LogWriter w;
    const QDate first(2026, 11, 16);
    const QDate last = first.addDays(39);
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        const int shift = int(first.daysTo(d));
        folder.write(logName(d), w.records(d, 2, rawFor(311 + shift), minutesFromTo(400, 1000, 13))
                                     + w.records(d, 9, rawFor(777), minutesFromTo(30, 90 + shift, 1)));
    }
    folder.write(settingsFileName(), settingsText(storedSettings()));

    RecallRun recall;
    recall.view.mode = DateMode::FromTo;
    recall.view.boxes.from = dateTextOf(first);
    recall.view.boxes.to = dateTextOf(last);
    recall.run();
    // Only the amount after the currency sign is kept, to match the bare number in the CSV.
    const QString windowTotal = recall.view.lastCaption(QStringLiteral("Label8")).section(QStringLiteral("£"), 1);

    for (const char* by : {"day", "week", "month"}) {
        const auto result = report(folder, {QStringLiteral("--from"), dateTextOf(first), QStringLiteral("--to"),
                                            dateTextOf(last), QStringLiteral("--by"), QString::fromLatin1(by),
                                            QStringLiteral("--format"), QStringLiteral("csv")});
        ASSERT_EQ(result.status, 0) << result.err.constData();
        const auto rows = csvRows(result.out);
        ASSERT_FALSE(rows.empty());
        // The row for the whole range comes last, after the rows of the periods.
        const QStringList& range = rows.back();
        EXPECT_EQ(range[0], dateTextOf(first) + QStringLiteral(" to ") + dateTextOf(last)) << by;
        EXPECT_EQ(range[2], QStringLiteral("total"));
        EXPECT_EQ(range[4], windowTotal) << by;

        if (QLatin1String(by) == QLatin1String("day")) {
            long pennies = 0;
            int days = 0;
            // Stops one short of the end, because the range's own row is also named "total" and
            // would be counted in.
            for (std::size_t i = 0; i + 1 < rows.size(); ++i)
                if (rows[i][2] == QLatin1String("total")) {
                    // Rounded, because a money text read back as a double and multiplied by 100
                    // can land just beside a whole number.
                    pennies += std::lround(rows[i][4].toDouble() * 100);
                    ++days;
                }
            EXPECT_EQ(days, 40);
            // If the cut days happened to add up to the window's total, the checks above could not
            // tell the two ways of totalling apart.
            EXPECT_NE(pennies, std::lround(windowTotal.toDouble() * 100)) << "the fixture shows nothing";
        }
    }
}
