#pragma once
// The shared vocabulary of measurement: units, per-unit tables, calibration,
// colours, plot coordinates and the scale-label rule.
#include <QString>
#include <array>
#include <cstdint>

namespace corvane {

constexpr int kFirstUnit = 1;
constexpr int kLastUnit = 15;
constexpr int kTableSize = 17; // entries 0..16, indexed directly by unit number

constexpr double kFullScale = 1100;     // top of every bar, trace and scale
constexpr double kMainTraceHeight = 1200;
constexpr double kRecallTraceHeight = 1100;
constexpr double kTraceWidth = 1440;    // minutes of a day

// The last cumulative figures and last plotted point of each unit.
struct UnitTables {
    std::array<std::int32_t, kTableSize> PrevTotal{};
    std::array<double, kTableSize> PrevSamples{};
    std::array<double, kTableSize> TraceLastX{};
    std::array<double, kTableSize> TraceLastY{};

    UnitTables() { TraceLastY.fill(-1); } // -1: nothing plotted since start-up
    // Entries 0..15 to zero; entry 16 keeps its value.
    void resetUnits();
};

// A colour as 0xAARRGGBB, alpha 255: the layout of Qt's QRgb, so the windows and the trace
// layers take it as it is, and no headless program needs Qt's colour class for it.
using Rgb = std::uint32_t;
constexpr Rgb rgbOf(int red, int green, int blue)
{
    return 0xff000000u | (Rgb(red & 0xff) << 16) | (Rgb(green & 0xff) << 8) | Rgb(blue & 0xff);
}

// The sixteen swatch colours, entries 0..15; units are drawn in entry (u AND 7).
const std::array<Rgb, 16>& swatchColours();
inline int colourEntryOfUnit(int unit) { return unit & 7; }

// y of a display value in a trace box: 1100 at the bottom of the scale, 0 at its top.
inline double plotY(double displayValue) { return kFullScale - displayValue; }

enum class Scale { Adc, Amps, Watts };

// Caption of scale label i (1..12): the number of the scale-label rule and one space.
QString scaleCaption(Scale scale, int labelIndex, double voltsRms);
// The number alone, before it is written.
double scaleNumber(Scale scale, int labelIndex, double voltsRms);

} // namespace corvane
