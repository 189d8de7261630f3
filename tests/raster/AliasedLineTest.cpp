#include "raster/AliasedLine.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace corvane;

namespace {

// A line in trace-box coordinates (x the minute of day, y 1100 − display value).
struct UserLine {
    QPointF from;
    QPointF to;
    QRgb colour;
};
using Lines = std::vector<UserLine>;

// The colours the traces are drawn in, one per unit 1..15 (entry u AND 7).
QRgb unitColour(int unit)
{
    static const QRgb colours[8] = {qRgb(255, 128, 0), qRgb(0, 0, 0),     qRgb(255, 0, 0),   qRgb(255, 255, 0),
                                    qRgb(0, 255, 0),   qRgb(0, 255, 255), qRgb(0, 0, 255),   qRgb(255, 0, 255)};
    return colours[unit & 7];
}

// A reading's display value, varied with the unit and the minute, reaching 0 and 1100.
double valueAt(int unit, int minute, int day = 0)
{
    const int phase = (unit * 97 + minute * 13 + day * 31) % 1301;
    if (phase < 40)
        return 0;
    if (phase > 1240)
        return 1100;
    return (phase * 7 % 1101) + (unit % 3) * 0.25; // fractional values as calibration gives
}

// How the live display joins a unit's readings: from its last point, starting level.
struct Trace {
    double lastX[16] = {};
    double lastY[16] = {};
};

void liveReading(Lines& lines, Trace& trace, int unit, int minute, double v)
{
    if (minute == 0)
        for (double& x : trace.lastX)
            x = 0;
    if (trace.lastY[unit] == 0)
        trace.lastY[unit] = 1100 - v;
    lines.push_back({QPointF(trace.lastX[unit], trace.lastY[unit]), QPointF(minute, 1100 - v), unitColour(unit)});
    trace.lastX[unit] = minute;
    trace.lastY[unit] = 1100 - v;
}

// How a recall record is drawn: a line from the last point, or a one-minute stroke.
void recallRecord(Lines& lines, Trace& trace, int unit, int minute, double v, bool continuous)
{
    if (trace.lastY[unit] <= 0)
        trace.lastY[unit] = 1100 - v;
    const QPointF to(minute, 1100 - v);
    const QPointF from = continuous ? QPointF(trace.lastX[unit], trace.lastY[unit]) : QPointF(minute - 1, trace.lastY[unit]);
    lines.push_back({from, to, unitColour(unit)});
    trace.lastX[unit] = minute;
    trace.lastY[unit] = 1100 - v;
}

Lines clearScreen()
{
    Lines lines{{QPointF(0, 1100), QPointF(1440, 1100), qRgb(255, 255, 255)}};
    for (int x = 0; x <= 1380; x += 60)
        lines.push_back({QPointF(x, 1175), QPointF(x, 1200), qRgb(0, 0, 0)});
    return lines;
}

// A day of live readings, every `minutes` minutes for every `units`-th unit.
Lines liveDay(int minutes, int units)
{
    Lines lines;
    Trace trace;
    for (int minute = minutes == 1 ? 0 : 5; minute < 1440; minute += minutes)
        for (int unit = 1; unit <= 15; unit += units)
            liveReading(lines, trace, unit, minute, valueAt(unit, minute));
    return lines;
}

Lines sparse()
{
    Lines lines = clearScreen();
    const Lines day = liveDay(97, 2);
    lines.insert(lines.end(), day.begin(), day.end());
    return lines;
}

Lines denseDay() { return liveDay(1, 1); }

// The live trace runs to 23:59 and goes on after midnight from the left edge.
Lines midnightWrap()
{
    Lines lines;
    Trace trace;
    for (int day = 0; day < 2; ++day)
        for (int minute = day == 0 ? 1380 : 0; minute < (day == 0 ? 1440 : 90); ++minute)
            for (int unit = 1; unit <= 3; ++unit)
                liveReading(lines, trace, unit, minute, valueAt(unit, minute, day));
    return lines;
}

// Every day of a year laid over one axis, each day's traces starting again at the left edge.
Lines yearOverlaid(bool continuous)
{
    Lines lines;
    for (int day = 0; day < 365; ++day) {
        Trace trace; // a new file
        for (int minute = 0; minute < 1440; ++minute)
            for (int unit : {4, 13})
                recallRecord(lines, trace, unit, minute, valueAt(unit, minute, day), continuous);
    }
    return lines;
}

// One-minute strokes with gaps of every length, from minute 0 (a stroke from x −1) on.
Lines strokesWithGaps()
{
    Lines lines;
    Trace trace;
    int minute = 0;
    for (int gap = 1; minute < 1440; minute += gap, gap = gap % 23 + 1)
        for (int unit = 1; unit <= 15; ++unit)
            recallRecord(lines, trace, unit, minute, valueAt(unit, minute), false);
    return lines;
}

// Values at the top and the bottom of the scale, level and in jumps, and lines of no length.
Lines extremes()
{
    Lines lines;
    Trace trace;
    for (int minute = 0; minute < 1440; minute += 3) {
        const double v = (minute / 3) % 4 < 2 ? 0 : 1100;
        recallRecord(lines, trace, 7, minute, v, true);
        recallRecord(lines, trace, 8, minute, 1100 - v, false);
    }
    for (int x : {0, 1, 719, 1439, 1440})
        for (double y : {0.0, 1.0, 550.5, 1099.0, 1100.0})
            lines.push_back({QPointF(x, y), QPointF(x, y), unitColour(2)});
    lines.push_back({QPointF(0, 0), QPointF(1440, 0), unitColour(3)});
    lines.push_back({QPointF(0, 1100), QPointF(1440, 1100), unitColour(4)});
    lines.push_back({QPointF(1440, 0), QPointF(1440, 1100), unitColour(5)});
    return lines;
}

// Lines that reach far outside the box, which only clipping brings back.
Lines beyondTheEdges()
{
    Lines lines;
    for (int i = 0; i < 200; ++i) {
        const double a = i * 37 % 400 - 100;
        lines.push_back({QPointF(-5000 + i * 3, a * 3), QPointF(1500 + i, 1300 - a * 5), unitColour(i)});
        lines.push_back({QPointF(i * 7.3, -1e6), QPointF(1440 - i * 7.1, 1e6), unitColour(i + 1)});
        lines.push_back({QPointF(-1.5 + i * 0.01, 10 + i), QPointF(3 - i * 0.02, 900 - i), unitColour(i + 2)});
    }
    return lines;
}

// Lines of one to a few pixels, level and upright, with ends on pixel edges and centres,
// a sub-pixel apart, and from well inside to just inside and onto the box's edges: where the
// short-line path for ends well inside hands over to the general one.
Lines shortLevelUprightAndNearEdges()
{
    Lines lines;
    int i = 0;
    for (double x : {0.0, 0.5, 1.0, 2.0, 3.3, 360.0, 719.75, 1436.0, 1437.0, 1438.0, 1439.0, 1439.9, 1440.0})
        for (double y : {0.0, 0.5, 1.0, 2.0, 2.75, 550.0, 550.5, 1097.0, 1098.0, 1099.0, 1099.5, 1100.0})
            for (QPointF step : {QPointF(1, 0), QPointF(0, 1), QPointF(-1, 0), QPointF(0, -1), QPointF(2, 1),
                                 QPointF(-1, 3), QPointF(1.5, -0.5), QPointF(0.01, 0), QPointF(0, 0.03),
                                 QPointF(0.02, 0.02), QPointF(3, 0), QPointF(0, 4)})
                lines.push_back({QPointF(x, y), QPointF(x, y) + step, unitColour(++i)});
    return lines;
}

struct Box {
    const char* name;
    int width;
    int height;
    double userHeight;
};

// The trace boxes' drawing areas in device pixels at scale 1, 1.5 and 2, and odd sizes.
const Box kBoxes[] = {
    {"main at 1", 405, 441, 1200},   {"main at 1.5", 608, 662, 1200}, {"main at 2", 810, 882, 1200},
    {"recall at 1", 637, 421, 1100}, {"recall at 2", 1274, 842, 1100}, {"small odd", 97, 53, 1100},
};

QImage blank(const Box& box)
{
    QImage image(box.width, box.height, QImage::Format_RGB32);
    image.fill(QColor(192, 192, 192));
    return image;
}

QPointF toDevice(const Box& box, QPointF user)
{
    return QPointF(user.x() * box.width / 1440.0, user.y() * box.height / box.userHeight);
}

QImage drawnByPainter(const Box& box, const Lines& lines)
{
    QImage image = blank(box);
    QPainter painter(&image);
    for (const UserLine& line : lines) {
        painter.setPen(QPen(QColor(line.colour), 1));
        painter.drawLine(toDevice(box, line.from), toDevice(box, line.to));
    }
    return image;
}

QImage drawnByRasteriser(const Box& box, const Lines& lines)
{
    QImage image = blank(box);
    for (const UserLine& line : lines)
        drawAliasedLine(image, toDevice(box, line.from), toDevice(box, line.to), line.colour);
    return image;
}

// The pixels where the two pictures differ, with the first few named.
std::string differences(const QImage& expected, const QImage& actual, int& count)
{
    count = 0;
    std::string first;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (expected.pixel(x, y) != actual.pixel(x, y) && ++count <= 5)
                first += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    return first;
}

struct Fixture {
    const char* name;
    std::function<Lines()> make;
};

} // namespace

// The rasteriser must draw what the painter drew before it, pixel for pixel: the traces of
// saved screenshots and every pixel test of the windows stay as they were.
TEST(AliasedLine, DrawsThePaintersPixelsOnEveryFixtureAndBoxSize)
{
    const Fixture fixtures[] = {
        {"clear screen", clearScreen},
        {"sparse", sparse},
        {"dense day", denseDay},
        {"midnight wrap", midnightWrap},
        {"strokes with gaps", strokesWithGaps},
        {"extremes", extremes},
        {"beyond the edges", beyondTheEdges},
        {"short, level, upright and near the edges", shortLevelUprightAndNearEdges},
    };
    for (const Fixture& fixture : fixtures) {
        const Lines lines = fixture.make();
        for (const Box& box : kBoxes) {
            int count = 0;
            const std::string where = differences(drawnByPainter(box, lines), drawnByRasteriser(box, lines), count);
            EXPECT_EQ(count, 0) << fixture.name << " in " << box.name << ":" << where;
        }
    }
}

TEST(AliasedLine, DrawsThePaintersPixelsForAYearOverlaidInBothTraceModes)
{
    // The recall box at scale 1 for the joined traces, at scale 2 for the strokes.
    for (bool continuous : {true, false}) {
        const Lines lines = yearOverlaid(continuous);
        const Box& box = continuous ? kBoxes[3] : kBoxes[4];
        int count = 0;
        const std::string where = differences(drawnByPainter(box, lines), drawnByRasteriser(box, lines), count);
        EXPECT_EQ(count, 0) << (continuous ? "continuous" : "strokes") << " in " << box.name << ":" << where;
    }
}

TEST(AliasedLine, LaterLinesLieOnTopAndOnlyTheLinesPixelsChange)
{
    const Box box{"tiny", 20, 10, 10};
    QImage image = blank(box);
    drawAliasedLine(image, QPointF(0, 5), QPointF(20, 5), qRgb(255, 0, 0));
    drawAliasedLine(image, QPointF(10, 0), QPointF(10, 10), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(10, 5), qRgb(0, 0, 255)) << "the later line lies on top";
    EXPECT_EQ(image.pixel(9, 5), qRgb(255, 0, 0));
    int touched = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            touched += image.pixel(x, y) != qRgb(192, 192, 192);
    EXPECT_EQ(touched, 20 + 10 - 1) << "one pixel per column of the level line, per row of the upright one";
}

TEST(AliasedLine, LeavesImagesOfOtherFormatsAndNonFiniteLinesAlone)
{
    QImage indexed(8, 8, QImage::Format_Indexed8);
    indexed.fill(0);
    const QImage before = indexed;
    drawAliasedLine(indexed, QPointF(0, 0), QPointF(8, 8), qRgb(0, 0, 0));
    EXPECT_EQ(indexed, before);

    QImage image = blank(Box{"tiny", 8, 8, 8});
    const QImage untouched = image;
    drawAliasedLine(image, QPointF(qQNaN(), 0), QPointF(8, 8), qRgb(0, 0, 0));
    drawAliasedLine(image, QPointF(0, 0), QPointF(qInf(), 8), qRgb(0, 0, 0));
    EXPECT_EQ(image, untouched);
}
