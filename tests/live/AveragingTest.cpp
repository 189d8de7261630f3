/*
 * Feeds averageReading hand-made running totals and sample counts and compares the reading it
 * returns with the UnitTables it works on. The tables are the shared state: a report is measured
 * against the unit's stored total and samples, which it then replaces, so the order of calls
 * within a test decides the figures. A report with no samples leaves the tables as they were.
 */
#include "RecordingLiveView.h"

#include "core/MeasurementModel.h"
#include "live/Averaging.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {
// Joins label name and caption text into one string, so a single vector comparison checks which
// labels are written, their wording and their order.
std::vector<std::string> texts(const AveragedReading& r)
{
    std::vector<std::string> out;
    for (const auto& c : r.captions)
        out.push_back(test::liveLabelName(c.label).toStdString() + ": " + c.text.toString().toStdString());
    return out;
}
} // namespace

TEST(Averaging, SuccessiveReportsGiveTheIntervalAverageAndSixLabels)
{
    UnitTables t;
    t.resetUnits();

    // The first report after Start is averaged against zero tables.
    auto first = averageReading(t, 5, 123456, 1000);
    EXPECT_EQ(first.outcome, AveragingOutcome::Interval);
    // 123456 / 1000 is 123.456, cut to 123.
    EXPECT_EQ(first.subAv, 123);
    EXPECT_EQ(t.PrevTotal[5], 123456);
    EXPECT_EQ(t.PrevSamples[5], 1000);

    // Adds 5 x 499 + 3 = 2498 to the total over 5 new samples, and 2498 / 5 = 499.6. The overall
    // Average is 125954 / 1005, which gives 125.
    auto next = averageReading(t, 5, 123456 + 5 * 499 + 3, 1005);
    EXPECT_EQ(next.outcome, AveragingOutcome::Interval);
    EXPECT_EQ(next.subTot, 2498);
    EXPECT_EQ(next.subSmpl, 5);
    EXPECT_EQ(next.subAv, 499); // truncated, not rounded
    EXPECT_EQ(texts(next), (std::vector<std::string>{
                               "Label4: Total = 125954",
                               "Label11: SubTot = 2498",
                               "Label5: Samples = 1005",
                               "Label8: Average = 125",
                               "Label12: SubSmpl = 5",
                               "Label13: SubAv = 499",
                           }));
    EXPECT_EQ(t.PrevTotal[4], 0) << "other units untouched";
}

TEST(Averaging, NegativeSubTotTruncatesTowardZero)
{
    UnitTables t;
    t.resetUnits();
    t.PrevTotal[2] = 1000;
    t.PrevSamples[2] = 10;
    auto r = averageReading(t, 2, 993, 12);
    EXPECT_EQ(r.subTot, -7);
    // 993 - 1000 = -7 over 2 samples is -3.5; integer division gives -3, where rounding down would
    // give -4.
    EXPECT_EQ(r.subAv, -3);
    EXPECT_EQ(r.outcome, AveragingOutcome::Interval);
}

TEST(Averaging, ZeroIntervalIsLoggedWithoutAverage)
{
    UnitTables t;
    t.resetUnits();
    t.PrevTotal[3] = 500;
    t.PrevSamples[3] = 40;
    // The sample count stays at 40, so the 300 added to the total has no divisor. The SubAv
    // caption is left out, but the new total is still stored.
    auto r = averageReading(t, 3, 800, 40);
    EXPECT_EQ(r.outcome, AveragingOutcome::NoInterval);
    EXPECT_TRUE(r.logged());
    EXPECT_EQ(t.PrevTotal[3], 800);
    ASSERT_EQ(r.captions.size(), 5u);
    EXPECT_EQ(r.captions.back().label, LiveLabel::SubSmpl);
    EXPECT_EQ(r.captions.back().text.toString().toStdString(), "SubSmpl = 0");
}

TEST(Averaging, CountsGoingBackDropTheReadingButMoveTheTablesOn)
{
    UnitTables t;
    t.resetUnits();
    t.PrevTotal[7] = 90000;
    t.PrevSamples[7] = 300;
    // 3 - 300 = -297 samples. Storing 1200 and 3 all the same lets the next report give 450 / 1.
    auto r = averageReading(t, 7, 1200, 3);
    EXPECT_EQ(r.outcome, AveragingOutcome::Dropped);
    EXPECT_FALSE(r.logged());
    EXPECT_EQ(texts(r).back(), "Label12: SubSmpl = -297");
    EXPECT_EQ(t.PrevTotal[7], 1200);
    EXPECT_EQ(t.PrevSamples[7], 3);

    // The following report is averaged against the restarted counts.
    auto after = averageReading(t, 7, 1200 + 450, 4);
    EXPECT_EQ(after.subAv, 450);
}

TEST(Averaging, NoSamplesDropsTheReadingUntouched)
{
    UnitTables t;
    t.resetUnits();
    t.PrevTotal[1] = 77;
    t.PrevSamples[1] = 0;
    // Zero samples ends the call before the tables are touched; otherwise PrevTotal would become
    // 5000.
    auto r = averageReading(t, 1, 5000, 0);
    EXPECT_EQ(r.outcome, AveragingOutcome::Dropped);
    EXPECT_TRUE(r.captions.empty());
    EXPECT_EQ(t.PrevTotal[1], 77);
}

// For a view without captions the same readings move the same tables to the same figures,
// with no caption texts made.
TEST(Averaging, WithoutCaptionsTheFiguresAndTablesAreTheSame)
{
    struct Report {
        int unit;
        std::int32_t total, samples;
    };
    // An interval, another, none (no new samples), counts gone back, a new unit, no samples.
    const Report reports[] = {{5, 123456, 1000}, {5, 125957, 1005}, {5, 126000, 1005},
                              {5, 1200, 900},    {7, 993, 12},      {7, 993, 0}};
    // Each series of calls needs its own tables, since a shared set would make the second call see
    // no new samples.
    UnitTables shown, unseen;
    shown.resetUnits();
    unseen.resetUnits();
    for (const Report& r : reports) {
        const AveragedReading a = averageReading(shown, r.unit, r.total, r.samples);
        const AveragedReading b = averageReading(unseen, r.unit, r.total, r.samples, WithCaptions::No);
        EXPECT_EQ(a.outcome, b.outcome) << r.total;
        EXPECT_EQ(a.subTot, b.subTot) << r.total;
        EXPECT_EQ(a.subSmpl, b.subSmpl) << r.total;
        EXPECT_EQ(a.subAv, b.subAv) << r.total;
        EXPECT_EQ(a.logged(), b.logged()) << r.total;
        EXPECT_TRUE(b.captions.empty()) << r.total;
        EXPECT_EQ(shown.PrevTotal, unseen.PrevTotal) << r.total;
        EXPECT_EQ(shown.PrevSamples, unseen.PrevSamples) << r.total;
    }
}
