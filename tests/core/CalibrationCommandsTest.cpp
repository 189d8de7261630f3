/*
 * Runs Set Zero and Set Mult on a bare CorvaneModule and checks the caption returned as well as
 * the fields left behind. Set Zero stores the negated raw average as BiasValue, and Set Mult
 * divides by the raw average plus that bias. The two are thus tied through the module: a bias that
 * cancels the average leaves nothing to divide by, and Set Mult then returns no caption.
 */
#include "core/CalibrationCommands.h"
#include "core/CorvaneModule.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(SetZero, LatestRawAverageBecomesTheZero)
{
    CorvaneModule m;
    m.LastRawAverage = 498;
    EXPECT_EQ(setZero(m).toStdString(), "-498");
    EXPECT_EQ(m.BiasValue, -498);

    m.LastRawAverage = 0; // nothing averaged yet
    EXPECT_EQ(setZero(m).toStdString(), "0");
    EXPECT_EQ(m.BiasValue, 0);
}

TEST(SetMult, ReferenceWattageAtBothVoltages)
{
    // At one voltage and wattage, multiplier times biased reading is constant: 0.0919736 x (600 -
    // 410) and -0.0426219 x (0 - 410) both give about 17.475. Text without a leading number counts
    // as 0 watts.
    const struct {
        double volts, lastRaw;
        const char* ref;
        double multiply;
        const char* caption;
    } cases[] = {
        {240, 600, "60", 0.0919736, "Mult x 0.13"},
        {110, 600, "60", 0.2006698, "Mult x 0.28"},
        {240, 0, "60", -0.0426219, "Mult x -0.07"}, // cut toward minus infinity
        {240, 600, "  60 Watts", 0.0919736, "Mult x 0.13"},
        {240, 600, "Watts", 0, "Mult x 0"},
    };
    for (const auto& c : cases) {
        CorvaneModule m;
        m.VoltsRms = c.volts;
        m.LastRawAverage = c.lastRaw;
        const auto caption = setMult(m, QString::fromLatin1(c.ref));
        ASSERT_TRUE(caption.has_value()) << c.ref;
        EXPECT_EQ(caption->toStdString(), c.caption) << c.volts << " " << c.lastRaw;
        EXPECT_NEAR(m.MultiplyValue, c.multiply, 1e-7) << c.caption;
        EXPECT_EQ(m.RefWatts, c.multiply == 0 ? 0 : 60);
        EXPECT_EQ(m.BiasValue, -410);
    }
}

TEST(SetMult, ZeroBiasedReadingKeepsTheMultiplier)
{
    CorvaneModule m;
    m.LastRawAverage = 410; // biased reading 410 - 410 = 0
    m.MultiplyValue = 0.25;
    m.RefWatts = 75;
    EXPECT_FALSE(setMult(m, u"60").has_value());
    EXPECT_EQ(m.MultiplyValue, 0.25);
    EXPECT_EQ(m.RefWatts, 75);

    // Set Zero followed at once by Set Mult is the usual way to get there.
    m.LastRawAverage = 523;
    // The bias becomes -523, so the biased reading is 523 - 523 = 0 again.
    setZero(m);
    EXPECT_FALSE(setMult(m, u"60").has_value());
    EXPECT_EQ(m.MultiplyValue, 0.25);
}
