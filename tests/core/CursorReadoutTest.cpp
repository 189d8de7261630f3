#include "core/CursorReadout.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

struct Row {
    double y;
    const char* adc;
    const char* amps;
    const char* watts240;
    const char* watts110;
};

void expectRow(const Row& row)
{
    const Readout at240 = cursorReadout(row.y, 240);
    EXPECT_EQ(at240.adc.toStdString(), row.adc) << "y " << row.y;
    EXPECT_EQ(at240.amps.toStdString(), row.amps) << "y " << row.y;
    EXPECT_EQ(at240.watts.toStdString(), row.watts240) << "y " << row.y;
    const Readout at110 = cursorReadout(row.y, 110);
    EXPECT_EQ(at110.adc.toStdString(), row.adc) << "y " << row.y;
    EXPECT_EQ(at110.amps.toStdString(), row.amps) << "y " << row.y;
    EXPECT_EQ(at110.watts.toStdString(), row.watts110) << "y " << row.y;
}

} // namespace

// Heights inside the box, including the edges where the cuts decide the figure.
TEST(CursorReadout, CaptionsAcrossTheBoxAtBothVoltages)
{
    const Row rows[] = {
        {1100, "ADC 0", "Amps 0A", "Watts 0W", "Watts 0W"},
        {1093, "ADC 7", "Amps 0A", "Watts 0W", "Watts 0W"},           // 0.096 A cuts to 0
        {1092, "ADC 8", "Amps 0.1A", "Watts 14W", "Watts 1W"},
        {1000, "ADC 100", "Amps 1.3A", "Watts 299W", "Watts 132W"},   // 1.38 is cut, not rounded
        {999.5, "ADC 101", "Amps 1.3A", "Watts 299W", "Watts 132W"},  // ADC floors y, Amps rounds it (half to even)
        {900, "ADC 200", "Amps 2.7A", "Watts 632W", "Watts 285W"},
        {13, "ADC 1087", "Amps 15A", "Watts 3555W", "Watts 1624W"},   // 15.0006 A capped at 15
        {0, "ADC 1100", "Amps 15A", "Watts 3555W", "Watts 1624W"},
    };
    for (const Row& row : rows)
        expectRow(row);
}

// A drag out of the box reports heights beyond it; they are shown as they come.
TEST(CursorReadout, PositionsOutsideTheBoxAreNotClamped)
{
    const Row rows[] = {
        {1200, "ADC -100", "Amps -1.4A", "Watts 0W", "Watts 0W"},     // negative Amps cut down, Watts floored at 0
        {-50, "ADC 1150", "Amps 15A", "Watts 3555W", "Watts 1624W"},
    };
    for (const Row& row : rows)
        expectRow(row);
}

TEST(CursorReadout, HalfwayHeightsRoundToTheEvenNeighbour)
{
    // Heights where 1100 - y ends in .5 and the two neighbours of v give different tenths of an Amp.
    const struct { double y; const char* amps; } rows[] = {
        {1085.5, "Amps 0.1A"}, // v 14.5 -> 14 (193.2 -> 0.1), not 15 (0.2)
        {1078.5, "Amps 0.3A"}, // v 21.5 -> 22 (303.6 -> 0.3), not 21 (0.2)
        {1071.5, "Amps 0.3A"}, // v 28.5 -> 28 (386.4 -> 0.3), not 29 (0.4)
    };
    for (const auto& row : rows)
        EXPECT_EQ(cursorReadout(row.y, 240).amps.toStdString(), row.amps) << "y " << row.y;
}

TEST(CursorReadout, ResetCaptions)
{
    const Readout r = readoutReset();
    EXPECT_EQ(r.adc.toStdString(), "ADC 0");
    EXPECT_EQ(r.amps.toStdString(), "Amps 0A");
    EXPECT_EQ(r.watts.toStdString(), "Watts 0W");
}
