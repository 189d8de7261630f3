/*
 * Feeds records straight into RecallTrace, with no files or view, and checks the line it returns
 * for each. startFile() comes first, then take() once per record in log order, because a record is
 * measured against the one before it of the same unit. The settings passed with each call hold
 * bias, multiply and whether lines are joined. A record that is not to be drawn gives an empty
 * result.
 */
#include "recall/RecallTrace.h"

#include "QStringPrinting.h"

#include <gtest/gtest.h>

#include <vector>

using namespace corvane;

namespace {

LogRecord rec(double minute, std::int32_t total, std::int32_t samples, int unit)
{
    return LogRecord{minute, total, samples, unit};
}

// Records of one unit whose every interval averages `average`, one per listed minute.
std::vector<LogRecord> steady(int unit, double average, const std::vector<double>& minutes)
{
    // The figures are cumulative, ten samples to a record. Average 510 gives 5100/10, then
    // 10200/20, so the first interval, taken against zero, equals the later ones.
    std::vector<LogRecord> out;
    std::int32_t total = 0;
    std::int32_t samples = 0;
    for (double m : minutes) {
        total += std::int32_t(average * 10);
        samples += 10;
        out.push_back(rec(m, total, samples, unit));
    }
    return out;
}

} // namespace

TEST(RecallTrace, ContinuousJoinsPointToPointFromALevelStart)
{
    RecallTrace trace;
    trace.startFile();
    std::vector<DrawnRecord> drawn;
    for (const auto& r : steady(1, 410 + 550, {1, 2, 3}))
        drawn.push_back(*trace.take(r, {{-410, 1}, true}));
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].from, QPointF(0, 550)); // a level line from the left edge
    EXPECT_EQ(drawn[0].to, QPointF(1, 550));
    EXPECT_EQ(drawn[1].from, QPointF(1, 550));
    EXPECT_EQ(drawn[1].to, QPointF(2, 550));
    EXPECT_EQ(drawn[2].from, QPointF(2, 550));
    EXPECT_EQ(drawn[2].to, QPointF(3, 550));
    EXPECT_EQ(drawn[0].previousX, 0);
    EXPECT_EQ(drawn[2].previousX, 2);
}

TEST(RecallTrace, StrokesAreOneMinuteWide)
{
    RecallTrace trace;
    trace.startFile();
    const auto records = steady(2, 410 + 100, {1, 2, 3, 10});
    std::vector<DrawnRecord> drawn;
    for (const auto& r : records)
        drawn.push_back(*trace.take(r, {{-410, 1}, false}));
    EXPECT_EQ(drawn[0].from, QPointF(0, 1000));
    EXPECT_EQ(drawn[0].to, QPointF(1, 1000));
    EXPECT_EQ(drawn[2].from, QPointF(2, 1000));
    EXPECT_EQ(drawn[2].to, QPointF(3, 1000));
    EXPECT_EQ(drawn[3].from, QPointF(9, 1000)) << "records further apart leave a gap";
    // The stroke starts at 9, but previousX still names the last drawn record, at minute 3. The
    // two differ as soon as there is a gap.
    EXPECT_EQ(drawn[3].previousX, 3);
}

TEST(RecallTrace, EachUnitIsDifferencedAgainstItsOwnPreviousRecord)
{
    RecallTrace trace;
    trace.startFile();
    // Bias 0 and multiply 1 leave the interval average unchanged as the display value, so the
    // differences can be read directly. The units alternate to show that neither disturbs the
    // other's previous figures.
    const TraceSettings plain{{0, 1}, true};
    // First records against zero: SubAv = Total \ Samples.
    EXPECT_EQ(trace.take(rec(1, 1000, 10, 1), plain)->displayValue, 100);
    EXPECT_EQ(trace.take(rec(1, 7000, 10, 2), plain)->displayValue, 700);
    EXPECT_EQ(trace.take(rec(2, 3000, 20, 1), plain)->displayValue, 200); // (3000-1000) \ (20-10)
    EXPECT_EQ(trace.take(rec(2, 7999, 13, 2), plain)->displayValue, 333); // 999 \ 3, truncated
    // Rounding down would give -1, which is below zero and would not be drawn; truncation keeps
    // the record at 0.
    EXPECT_EQ(trace.take(rec(3, 2999, 23, 1), plain)->displayValue, 0);   // -1 \ 3 truncates to 0
}

TEST(RecallTrace, LimitsOfTheDisplayValue)
{
    const struct {
        double subAv;
        double multiply;
        std::optional<double> y;
    } cases[] = {
        {300, 1, std::nullopt}, // -110 after bias
        {4100, 1, std::nullopt}, // 3690 after bias
        {4011, 1, std::nullopt}, // 3601 after bias
        {410, 1, 1100.0},
        {410 + 550, 2, 0.0},    // exactly 1100
        {410 + 551, 2, 1.0},    // above 1100 is drawn at 1099
        {410 + 3600, 1, 1.0},   // the highest biased value kept, then clipped
    };
    for (const auto& c : cases) {
        RecallTrace trace;
        trace.startFile();
        // Four samples with four times the average give exactly subAv for a first record. For 410
        // + 551 with multiply 2 that is (961 - 410) * 2 = 1102, drawn as 1099 at y 1.
        const auto drawn = trace.take(rec(5, std::int32_t(c.subAv * 4), 4, 3), {{-410, c.multiply}, true});
        ASSERT_EQ(drawn.has_value(), c.y.has_value()) << c.subAv;
        if (drawn) {
            EXPECT_EQ(drawn->to.y(), *c.y) << c.subAv;
        }
    }
}

TEST(RecallTrace, AFullScalePointLetsTheNextSegmentStartAtItsOwnLevel)
{
    RecallTrace trace;
    trace.startFile();
    const TraceSettings settings{{0, 1}, true};
    // Value 1100 lands on y 0, the top edge, which the tables can't tell from a unit with no point
    // yet. The next line keeps x 10 but takes its own level, 1700 - 1100 = 600, at y 500.
    ASSERT_EQ(trace.take(rec(10, 1100, 1, 4), settings)->to, QPointF(10, 0));
    const auto next = trace.take(rec(20, 1100 + 600, 2, 4), settings);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->from, QPointF(10, 500)); // y 0 counts as "no point yet"
    EXPECT_EQ(next->to, QPointF(20, 500));
}

TEST(RecallTrace, PassedOverRecordsStillMoveTheCumulativeFigures)
{
    RecallTrace trace;
    trace.startFile();
    const TraceSettings settings{{-410, 1}, true};
    ASSERT_TRUE(trace.take(rec(1, 5000, 10, 6), settings)); // 500 -> v 90
    EXPECT_FALSE(trace.take(rec(2, 5000, 10, 6), settings)) << "no new samples";
    EXPECT_FALSE(trace.take(rec(3, 6000, 20, 6), settings)) << "100 is below zero after bias";
    // Had the two records passed over not moved the figures, this would be (12000 - 5000) / 20 =
    // 350, below zero after bias, and nothing would be drawn.
    const auto r = trace.take(rec(4, 12000, 30, 6), settings); // (12000-6000) \ 10 = 600 -> 190
    ASSERT_TRUE(r);
    EXPECT_EQ(r->from, QPointF(1, 1100 - 90)); // from the last drawn point
    EXPECT_EQ(r->to, QPointF(4, 1100 - 190));
    EXPECT_EQ(r->previousX, 1);
}

TEST(RecallTrace, EveryFileStartsAfresh)
{
    RecallTrace trace;
    trace.startFile();
    const TraceSettings settings{{0, 1}, true};
    ASSERT_TRUE(trace.take(rec(600, 1000, 10, 7), settings));
    trace.startFile();
    // Without the second startFile() the sample difference would be 0 and the record would be
    // passed over. Taken against zero it gives 1000 / 10 = 100, and its line starts at the left
    // edge, not at minute 600.
    const auto r = trace.take(rec(30, 1000, 10, 7), settings);
    ASSERT_TRUE(r) << "the same cumulative figures again are a first record, not a repeat";
    EXPECT_EQ(r->from, QPointF(0, 1000));
    EXPECT_EQ(r->previousX, 0);
    EXPECT_EQ(trace.tables().TraceLastY[16], -1) << "entry 16 is not reset";
}
