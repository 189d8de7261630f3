/*
 * Pins the measurement code to fixed numbers: the captions of the twelve scale steps, the colours
 * given to units, and the plot coordinates and starting values of a fresh module. The tests that
 * need a module build their own, so no state passes between them.
 */
#include "core/CorvaneModule.h"
#include "core/MeasurementModel.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(ScaleLabels, CaptionTableForEveryScale)
{
    // Amps is 15 * adc / 1100 with the decimals after the first cut, not rounded: 600 gives 8.18,
    // shown as 8.1. Watts multiplies that cut figure, so 8.1 * 240 is 1944.
    const struct { const char *adc, *amps, *watts240, *watts110; } table[12] = {
        {"1100", "15", "3600", "1650"}, {"1000", "13.6", "3264", "1496"}, {"900", "12.2", "2928", "1342"},
        {"800", "10.9", "2616", "1199"}, {"700", "9.5", "2280", "1045"}, {"600", "8.1", "1944", "891"},
        {"500", "6.8", "1632", "748"},   {"400", "5.4", "1296", "594"},   {"300", "4", "960", "440"},
        {"200", "2.7", "648", "297"},    {"100", "1.3", "312", "143"},    {"0", "0", "0", "0"},
    };
    for (int i = 1; i <= 12; ++i) {
        const auto& row = table[i - 1];
        EXPECT_EQ(scaleCaption(Scale::Adc, i, 240).toStdString(), std::string(row.adc) + " ") << i;
        EXPECT_EQ(scaleCaption(Scale::Amps, i, 240).toStdString(), std::string(row.amps) + " ") << i;
        EXPECT_EQ(scaleCaption(Scale::Watts, i, 240).toStdString(), std::string(row.watts240) + " ") << i;
        EXPECT_EQ(scaleCaption(Scale::Watts, i, 110).toStdString(), std::string(row.watts110) + " ") << i;
    }
}

TEST(UnitColours, UnitsShareEightColours)
{
    CorvaneModule m;
    EXPECT_EQ(m.unitColour(8), rgbOf(255, 128, 0));
    // Colours repeat after eight units, so unit 9 looks like unit 1.
    EXPECT_EQ(m.unitColour(9), m.unitColour(1));
    EXPECT_EQ(m.unitColour(1), rgbOf(0, 0, 0));
    EXPECT_EQ(m.unitColour(15), rgbOf(255, 0, 255));
    EXPECT_EQ(m.unitColour(3), rgbOf(255, 255, 0));
    EXPECT_EQ(swatchColours()[10], rgbOf(255, 192, 128));
}

TEST(MeasurementModel, PlotCoordinatesAndDefaults)
{
    EXPECT_EQ(plotY(1100), 0);
    EXPECT_EQ(plotY(0), 1100);
    CorvaneModule m;
    EXPECT_EQ(m.LastRawAverage, 0);
    EXPECT_EQ(m.BiasValue, -410);
    EXPECT_EQ(m.MultiplyValue, 1);
    EXPECT_EQ(m.VoltsRms, 240);
    EXPECT_EQ(m.Live.TraceLastY[16], -1);
    // resetUnits must leave slot 16 alone; the 5 would be lost if it cleared one slot too many.
    m.Live.TraceLastY[16] = 5;
    m.Live.resetUnits();
    EXPECT_EQ(m.Live.TraceLastY[15], 0);
    EXPECT_EQ(m.Live.TraceLastY[16], 5);
}
