/*
 * Checks how an averaged reading becomes a point on the day's trace and the ADC, amps and watts
 * texts. displayReading calibrates the average with displayValueOf, draws a segment from the
 * unit's last point to the new one, and keeps that point in the module's Live tables, so
 * successive calls on one module build on each other. With the settings a fresh module has here,
 * value = average - 410 and y = 1100 - value, while x is the minute of the day.
 */
#include "core/CorvaneModule.h"
#include "live/Averaging.h"
#include "live/LiveDisplay.h"
#include "live/LiveReadout.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {
// Built by hand, so these tests don't depend on averageReading. Just the fields set here carry
// meaning; the totals and captions keep their defaults.
AveragedReading interval(int unit, std::int64_t subAv)
{
    AveragedReading r;
    r.outcome = AveragingOutcome::Interval;
    r.unit = unit;
    r.subSmpl = 10;
    r.subAv = subAv;
    return r;
}

CorvaneModule startedModule()
{
    CorvaneModule m;
    m.Live.resetUnits();
    return m;
}

std::string caption(const DisplayedReading& d, LiveLabel label)
{
    for (const auto& c : d.captions)
        if (c.label == label)
            return c.text.toString().toStdString();
    return "<none>";
}
} // namespace

TEST(LiveReadout, ReadoutsAt240V)
{
    // 1099 reads the same as 1100, so a value held one short of the top still shows full scale.
    // Amps are not held at zero: a value of 1 gives -0.2A.
    const struct { double v; const char *adc, *amps, *watts; } table[] = {
        {0, "ADC   0", "Amps 0A", "Watts 0W"},
        {1, "ADC   1", "Amps -0.2A", "Watts 6W"},
        {13, "ADC   13", "Amps 0A", "Watts 45W"},
        {500, "ADC   500", "Amps 6.7A", "Watts 1642W"},
        {1000, "ADC   1000", "Amps 13.6A", "Watts 3282W"},
        {1099, "ADC   1100", "Amps 15A", "Watts 3609W"},
        {1100, "ADC   1100", "Amps 15A", "Watts 3609W"},
        {250.5, "ADC   250", "Amps 3.2A", "Watts 822W"}, // 849.5 rounds to the even 850 (849 gives 826W)
    };
    for (const auto& row : table) {
        const LiveReadout r = liveReadout(row.v, 240);
        EXPECT_EQ(r.adc.toString().toStdString(), row.adc) << row.v;
        EXPECT_EQ(r.amps.toString().toStdString(), row.amps) << row.v;
        EXPECT_EQ(r.watts.toString().toStdString(), row.watts) << row.v;
    }
}

TEST(LiveReadout, WattsAt110VCountFromTheirOwnFullScale)
{
    // Full scale in watts is 15 x voltage, 1650 here against 3600 at 240 V. Amps don't depend on
    // the voltage: 500 gives 6.7A in both tables.
    const struct { double v; const char *amps, *watts; } table[] = {
        {0, "Amps 0A", "Watts 0W"},
        {13, "Amps 0A", "Watts 26W"}, // 1650 - floor(15 x 110 x 0.99 - 9), not 1976
        {500, "Amps 6.7A", "Watts 758W"},
        {1100, "Amps 15A", "Watts 1659W"},
    };
    for (const auto& row : table) {
        const LiveReadout r = liveReadout(row.v, 110);
        EXPECT_EQ(r.amps.toString().toStdString(), row.amps) << row.v;
        EXPECT_EQ(r.watts.toString().toStdString(), row.watts) << row.v;
    }
}

TEST(LiveDisplay, CalibrationAndLimitsOfTheDisplayValue)
{
    // The arguments are average, offset and multiplier, and the offset is added first: (410 - 410)
    // x 1 = 0.
    EXPECT_EQ(displayValueOf(410, -410, 1), 0);
    EXPECT_EQ(displayValueOf(410 + 1, -410, 0.5), 0) << "below 1 shows as 0";
    EXPECT_EQ(displayValueOf(300, -410, 1), 0);
    // (1000 - 410) x 2 = 1180 lies above 1100 and becomes 1099, while (960 - 410) x 2 is exactly
    // 1100 and is kept.
    EXPECT_EQ(displayValueOf(1000, -410, 2), 1099) << "above the top stops one short";
    EXPECT_EQ(displayValueOf(960, -410, 2), 1100) << "exactly the top stays";
    EXPECT_DOUBLE_EQ(displayValueOf(600, -410, 0.5), 95);

    CorvaneModule m = startedModule();
    m.MultiplyValue = 2;
    // The calibrated 1180 is cut to 1099, so the point lies at y = 1100 - 1099 = 1.
    const auto d = displayReading(m, interval(4, 1000), 600, QStringLiteral("10:00:00"));
    ASSERT_TRUE(d.displayed);
    EXPECT_EQ(d.value, 1099);
    EXPECT_EQ(d.to, QPointF(600, 1));
    EXPECT_EQ(caption(d, LiveLabel::AdcReadout), "ADC   1100");
    // The module keeps the average as it came, before offset, multiplier and limits.
    EXPECT_EQ(m.LastRawAverage, 1000);
}

TEST(LiveDisplay, OnlyIntervalsUpTo1023AreDisplayed)
{
    CorvaneModule m = startedModule();
    m.LastRawAverage = 7;
    // An average above 1023 is turned away before anything is stored, so neither LastRawAverage
    // nor the trace position moves.
    EXPECT_FALSE(displayReading(m, interval(2, 1024), 600, QStringLiteral("10:00:00")).displayed);
    EXPECT_EQ(m.LastRawAverage, 7);
    EXPECT_EQ(m.Live.TraceLastX[2], 0);

    AveragedReading none = interval(2, 500);
    // 500 is within range, so it is the outcome alone that keeps this reading off the display.
    none.outcome = AveragingOutcome::NoInterval;
    none.subSmpl = 0;
    EXPECT_FALSE(displayReading(m, none, 600, QStringLiteral("10:00:00")).displayed);
    EXPECT_EQ(m.LastRawAverage, 7);

    const auto shown = displayReading(m, interval(2, 1023), 600, QStringLiteral("10:00:07"));
    EXPECT_TRUE(shown.displayed);
    EXPECT_EQ(m.LastRawAverage, 1023);
    EXPECT_EQ(shown.unitReading.toString().toStdString(), "2 10:00:07");
}

TEST(LiveDisplay, TraceSegmentsJoinEachUnitsPoints)
{
    CorvaneModule m = startedModule();
    // First point after Start: a level line from the left edge at its own height.
    auto first = displayReading(m, interval(3, 910), 845, QStringLiteral("14:05:33"));
    EXPECT_EQ(first.from, QPointF(0, 600));
    EXPECT_EQ(first.to, QPointF(845, 600));
    EXPECT_EQ(first.value, 500);
    EXPECT_EQ(first.colour, rgbOf(255, 255, 0));
    EXPECT_EQ(caption(first, LiveLabel::AmpsReadout), "Amps 6.7A");

    // 1010 - 410 = 600 gives y 500; the segment starts where the first one ended.
    auto second = displayReading(m, interval(3, 1010), 846, QStringLiteral("14:06:02"));
    EXPECT_EQ(second.from, QPointF(845, 600));
    EXPECT_EQ(second.to, QPointF(846, 500));

    // Another unit keeps its own thread; unit 11 shares unit 3's colour.
    auto other = displayReading(m, interval(11, 510), 846, QStringLiteral("14:06:02"));
    EXPECT_EQ(other.from, QPointF(0, 1000));
    EXPECT_EQ(other.colour, first.colour);
    EXPECT_EQ(m.Live.TraceLastY[3], 500);
    EXPECT_EQ(m.Live.TraceLastX[3], 846);
}

TEST(LiveDisplay, UnitsEightApartShareAColour)
{
    CorvaneModule m = startedModule();
    const auto one = displayReading(m, interval(1, 600), 10, QStringLiteral("00:10:00"));
    const auto nine = displayReading(m, interval(9, 600), 10, QStringLiteral("00:10:00"));
    // Unit 8 takes a colour of its own, while 9 comes round to the colour of 1.
    const auto eight = displayReading(m, interval(8, 600), 10, QStringLiteral("00:10:00"));
    EXPECT_EQ(one.colour, nine.colour);
    EXPECT_EQ(one.colour, rgbOf(0, 0, 0));
    EXPECT_EQ(eight.colour, rgbOf(255, 128, 0));
}

TEST(LiveDisplay, FirstMinuteOfTheDayRestartsEveryTrace)
{
    CorvaneModule m = startedModule();
    // Unit 1 sends the reading and unit 6 stays quiet, which shows that the reset reaches units
    // other than the one being displayed.
    for (int unit : {1, 6}) {
        m.Live.TraceLastX[std::size_t(unit)] = 1439;
        m.Live.TraceLastY[std::size_t(unit)] = 700;
        m.Live.PrevTotal[std::size_t(unit)] = 99999;
        m.Live.PrevSamples[std::size_t(unit)] = 400;
    }
    // Minute 0 sets the last x back to 0 before the segment is made; otherwise it would run
    // backwards across the chart from 1439. 710 - 410 = 300 gives y 800.
    const auto d = displayReading(m, interval(1, 710), 0, QStringLiteral("00:00:41"));
    ASSERT_TRUE(d.displayed);
    EXPECT_EQ(d.from, QPointF(0, 700)) << "joined from the left edge at the old height";
    EXPECT_EQ(d.to, QPointF(0, 800));
    EXPECT_EQ(m.Live.TraceLastX[6], 0);
    EXPECT_EQ(m.Live.PrevTotal[6], 0);
    EXPECT_EQ(m.Live.PrevTotal[1], 0);
    EXPECT_EQ(m.Live.PrevSamples[6], 400) << "sample counts are kept";
    EXPECT_EQ(m.Live.TraceLastY[6], 700);

    // A minute later nothing is reset any more.
    m.Live.PrevTotal[6] = 123;
    displayReading(m, interval(1, 710), 1, QStringLiteral("00:01:02"));
    EXPECT_EQ(m.Live.PrevTotal[6], 123);
}

// For a view without captions a reading is displayed the same (value, segment, tables, the
// midnight reset) with no readout texts made.
TEST(LiveDisplay, WithoutCaptionsEverythingButTheTextsIsTheSame)
{
    CorvaneModule shown = startedModule(), unseen = startedModule();
    struct Step {
        int unit;
        std::int64_t subAv;
        int minute;
    };
    // In turn: a first point, a joined one, another unit, an average too high to display, and a
    // reading in minute 0 that sets off the reset.
    const Step steps[] = {{3, 910, 845}, {3, 1010, 846}, {11, 510, 846}, {3, 1024, 847}, {4, 600, 0}};
    for (const Step& s : steps) {
        const auto a = displayReading(shown, interval(s.unit, s.subAv), s.minute, QStringLiteral("14:05:33"));
        // The time text may be empty here, as it is used for the unit reading, which is not made
        // without captions.
        const auto b = displayReading(unseen, interval(s.unit, s.subAv), s.minute, QString(), WithCaptions::No);
        EXPECT_EQ(a.displayed, b.displayed) << s.subAv;
        EXPECT_EQ(a.value, b.value) << s.subAv;
        EXPECT_EQ(a.from, b.from) << s.subAv;
        EXPECT_EQ(a.to, b.to) << s.subAv;
        EXPECT_EQ(a.colour, b.colour) << s.subAv;
        EXPECT_TRUE(b.captions.empty() && b.unitReading.isEmpty()) << s.subAv;
        EXPECT_EQ(shown.Live.TraceLastX, unseen.Live.TraceLastX) << s.subAv;
        EXPECT_EQ(shown.Live.TraceLastY, unseen.Live.TraceLastY) << s.subAv;
        EXPECT_EQ(shown.Live.PrevTotal, unseen.Live.PrevTotal) << s.subAv;
        EXPECT_EQ(shown.LastRawAverage, unseen.LastRawAverage) << s.subAv;
    }
}
