/*
 * Each test feeds log lines as text, one after another, to a RecordTaking and checks the
 * TakenRecord that comes back: its outcome, its unit, and for a drawn record its position and
 * price. The taking remembers the record before, so the order of the lines within a test is part
 * of what is tested, and the taking is reset before the first of them. The last test leaves lines
 * aside and compares two RecordSettings by their bits.
 */
#include "recall/RecordTaking.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace corvane;

namespace {

using Outcome = TakenRecord::Outcome;

// Hands the line over as a begin and end pointer, so its length comes from the string and not from
// a terminator.
TakenRecord takeText(RecordTaking& taking, const std::string& line, const RecordSettings& settings)
{
    return taking.takeLine(line.data(), line.data() + line.size(), 0, settings);
}

// With a bias of 0 and a multiplier of 1 the display value is the plain interval average, which
// keeps the expected figures easy to work out by hand.
RecordSettings plainAt(double volts, double kwHrCost)
{
    RecordSettings settings;
    settings.trace = TraceSettings{Calibration{0, 1, volts}, true};
    settings.kwHrCost = kwHrCost;
    return settings;
}

} // namespace

TEST(RecordTaking, ADrawnRecordGivesItsTimeValueAmpsWattsAndPricedInterval)
{
    RecordTaking taking;
    taking.reset();
    const RecordSettings settings = plainAt(110, 20);
    // This record is here for the next one to be measured from: (11000 - 5500) / (20 - 10) gives
    // the 550 expected below, and 00:05 gives the previous x of 5.
    ASSERT_TRUE(takeText(taking, "12-18-2007\\00:05:00\\5500\\10\\3\\", settings).isDrawn());
    const TakenRecord taken = takeText(taking, "12-18-2007\\00:15:00\\11000\\20\\3\\", settings);
    ASSERT_TRUE(taken.isDrawn());
    EXPECT_EQ(taken.unit, 3);
    EXPECT_EQ(taken.drawn.minuteOfDay, 15);
    EXPECT_EQ(taken.drawn.previousX, 5);
    EXPECT_EQ(taken.drawn.displayValue, 550);
    EXPECT_EQ(taken.price.amps, 7.5); // 550 of 1100 display units is 7.5 of 15 A
    EXPECT_EQ(taken.price.watts, 825);
    ASSERT_TRUE(taken.price.interval);
    // Ten minutes at 825 W is 0.1375 kWh, and 20 hundredths per kWh makes that 0.0275.
    const double kwHours = (10.0 / 60) * 825 / 1000;
    EXPECT_DOUBLE_EQ(taken.price.interval->kwHours, kwHours);
    EXPECT_DOUBLE_EQ(taken.price.interval->cost, 0.2 * kwHours);
}

TEST(RecordTaking, OutcomesAndTheFieldsCarriedPastThem)
{
    RecordSettings onlyUnit3 = plainAt(240, 10);
    onlyUnit3.units.allUnits = false;
    onlyUnit3.units.ticked[3] = true;

    RecordTaking taking;
    taking.reset();
    EXPECT_EQ(takeText(taking, "not a record", onlyUnit3).outcome, Outcome::NoRecord);

    const TakenRecord first = takeText(taking, "12-18-2007\\00:01:00\\5000\\10\\3\\", onlyUnit3);
    EXPECT_EQ(first.outcome, Outcome::Drawn);
    // A short line takes the fields it lacks from the record before.
    const TakenRecord carried = takeText(taking, "12-18-2007\\00:02:00\\", onlyUnit3);
    EXPECT_EQ(carried.outcome, Outcome::Undrawn) << "the same total and samples again: no new samples";
    EXPECT_EQ(carried.unit, 3);

    const TakenRecord passedOver = takeText(taking, "12-18-2007\\00:03:00\\9000\\20\\4\\", onlyUnit3);
    EXPECT_EQ(passedOver.outcome, Outcome::PassedOver);
    EXPECT_EQ(passedOver.unit, 4);
    // A line passed over by the filter leaves empty fields behind: no unit to carry.
    EXPECT_EQ(takeText(taking, "12-18-2007\\00:04:00\\", onlyUnit3).outcome, Outcome::NoRecord);
}

TEST(RecordTaking, SettingsAreAlikeOnlyToTheBit)
{
    RecordSettings a = plainAt(240, 10);
    RecordSettings b = a;
    EXPECT_TRUE(sameBits(a, b));
    // Both biases are set, so the sign of the zero is the one difference between the two.
    b.trace.calibration.bias = -0.0;
    a.trace.calibration.bias = 0.0;
    EXPECT_FALSE(sameBits(a, b)) << "-0 and 0 compare equal but are not the same settings";
    // Copying a back removes the bias difference, so the next mismatch can come from the price
    // alone.
    b = a;
    b.kwHrCost = 10.000000000000002;
    EXPECT_FALSE(sameBits(a, b));
}
