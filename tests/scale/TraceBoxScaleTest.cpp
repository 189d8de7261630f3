// Run under QT_SCALE_FACTOR 1, 1.5 and 2 (TraceAtScale), and on two screens of ratios 1 and 2
// (TraceOnTwoScreens); see CMakeLists.txt.
#include "core/CorvaneModule.h"
#include "ui/MainWindow.h"
#include "ui/RecallWindow.h"
#include "raster/TraceLayer.h"
#include "ui/TraceBox.h"

#include "support/WaitUntil.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace corvane;

namespace {

// Draws lines into trace boxes and counts the pixels of exactly this colour, column by column or
// row by row, to show that a line stays one device pixel thick at the scale of the run. The counts
// are taken from the box's own drawing and from a grab of the widget, so a drawing enlarged on its
// way to the screen is caught too. Further tests move a box between screens of different ratios
// and compare a layer laid down with lines drawn directly.
const QColor kBlue(0, 0, 255);

// With the variable unset or not a number the scale is 1, so the tests can also be run by hand
// without it.
double scaleOfTheRun()
{
    bool ok = false;
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok ? scale : 1.0;
}

// How many pixels of the colour each column (or each row) of the picture holds.
std::vector<int> perColumn(const QImage& image, const QColor& colour)
{
    std::vector<int> counts(std::size_t(image.width()), 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            counts[std::size_t(x)] += image.pixel(x, y) == colour.rgb();
    // Only an exact match counts: a pixel blended with the background, as smoothing would leave,
    // is missed and shows up as a gap.
    return counts;
}

// The same count turned on its side, for upright lines, where each row should hold one pixel.
std::vector<int> perRow(const QImage& image, const QColor& colour)
{
    std::vector<int> counts(std::size_t(image.height()), 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            counts[std::size_t(y)] += image.pixel(x, y) == colour.rgb();
    return counts;
}

// The columns (or rows) that do not hold exactly `wanted` pixels of the line, first few named.
std::string notExactly(const std::vector<int>& counts, int wanted, std::size_t from, std::size_t to)
{
    std::string out;
    int shown = 0;
    // The range is half open and also ends with the counts. Only the first five misfits are named,
    // and an empty result means that there were none.
    for (std::size_t i = from; i < to && i < counts.size(); ++i)
        if (counts[i] != wanted && shown++ < 5)
            out += " [" + std::to_string(i) + "]=" + std::to_string(counts[i]);
    return out;
}

// The box as the screen shows it, in device pixels.
QImage onScreen(TraceBox& box)
{
    // RGB32 reads back as fully opaque, which the comparison with QColor::rgb() needs, as that
    // value carries an alpha of 255.
    return box.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Level, upright and slanted lines in a box are one device pixel thick in its drawing and
// on the screen.
void expectOneDevicePixelThick(TraceBox& box, double userBottom)
{
    const double scale = scaleOfTheRun();
    const QImage& drawing = box.drawing();
    EXPECT_DOUBLE_EQ(drawing.devicePixelRatio(), scale);
    // The edge takes two units on each side, hence the 4. The tolerance is for scales that leave a
    // fraction: 637 wide at 1.5 would be 955.5 device pixels.
    EXPECT_NEAR(drawing.width(), (box.width() - 4) * scale, 1.0);
    EXPECT_NEAR(drawing.height(), (box.height() - 4) * scale, 1.0);

    // Each line starts from a cleared box, since all are the same blue and an older one would be
    // counted with it.
    box.clear();
    box.drawLine(QPointF(0, userBottom / 2), QPointF(1440, userBottom / 2), kBlue);
    const auto level = perColumn(box.drawing(), kBlue);
    EXPECT_EQ(notExactly(level, 1, 0, level.size()), "") << "a level line, every column";

    box.clear();
    box.drawLine(QPointF(720, 0), QPointF(720, userBottom), kBlue);
    const auto upright = perRow(box.drawing(), kBlue);
    // The row of the line's end point is left out of the check, as the range stops before it.
    const auto lastRow = std::size_t(box.toImagePixel(QPointF(0, userBottom)).y());
    EXPECT_EQ(notExactly(upright, 1, 0, lastRow), "") << "an upright line, every row it spans";

    box.clear();
    // It climbs by less than a row per column in a box of ordinary shape, so a thin line has
    // exactly one pixel in each column; a steeper one would have several.
    box.drawLine(QPointF(0, userBottom * 0.9), QPointF(1440, userBottom * 0.6), kBlue);
    const auto slanted = perColumn(box.drawing(), kBlue);
    EXPECT_EQ(notExactly(slanted, 1, 0, slanted.size()), "") << "a slanted line, every column";

    // What the screen shows is the drawing pixel for pixel, not an enlarged copy.
    const QImage shown = onScreen(box);
    EXPECT_NEAR(shown.width(), box.width() * scale, 1.0);
    const auto shownColumns = perColumn(shown, kBlue);
    // Three units where the edge has two, to stay clear of it: at 1.5 that is 4.5, rounded to 5,
    // against an edge of 3 device pixels.
    const auto inside = std::size_t(std::lround(3 * scale)); // past the sunken edge
    // The slanted line is still in the box, so the one pixel per column found in the drawing must
    // be found here as well.
    EXPECT_EQ(notExactly(shownColumns, 1, inside, shownColumns.size() - inside), "") << "as shown on the screen";
}

} // namespace

TEST(TraceAtScale, MainTraceIsOneDevicePixelThick)
{
    CorvaneModule module;
    MainWindow window(module);
    window.show();
    // If the window did not take up the scale of the run, the checks below would measure something
    // else, so the test stops here.
    ASSERT_DOUBLE_EQ(window.devicePixelRatioF(), scaleOfTheRun());
    // 1200 is the bottom of this box in its own units; the recall box ends at 1100.
    expectOneDevicePixelThick(*window.traceBox(), 1200);
}

TEST(TraceAtScale, RecallTraceIsOneDevicePixelThick)
{
    CorvaneModule module;
    RecallWindow window(module);
    window.show();
    ASSERT_DOUBLE_EQ(window.devicePixelRatioF(), scaleOfTheRun());
    expectOneDevicePixelThick(*window.traceBox(), 1100);
}

TEST(TraceOnTwoScreens, AMoveToAScreenOfAnotherRatioKeepsTheDrawingScaled)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    ASSERT_EQ(screens[0]->devicePixelRatio(), 1.0);
    ASSERT_EQ(screens[1]->devicePixelRatio(), 2.0);

    QWidget window;
    window.resize(700, 500);
    TraceBox box(1440, 1100, true, &window);
    box.setGeometry(10, 10, 641, 425);
    window.move(screens[0]->geometry().topLeft() + QPoint(20, 20));
    window.show();
    // The change of ratio reaches the box through events after the window is shown or moved, so
    // the test waits for it before looking at the drawing.
    ASSERT_TRUE(test::waitUntil([&] { return box.drawing().devicePixelRatio() == 1.0; }));
    const QSize atOne = box.drawing().size();
    box.drawLine(QPointF(0, 550), QPointF(1440, 550), kBlue);
    const int rowAtOne = int(box.toImagePixel(QPointF(0, 550)).y());
    // The line fills its row from edge to edge, which gives a full count to compare with after
    // each move.
    ASSERT_EQ(perRow(box.drawing(), kBlue)[std::size_t(rowAtOne)], atOne.width());

    window.move(screens[1]->geometry().topLeft() + QPoint(20, 20));
    ASSERT_TRUE(test::waitUntil([&] { return box.drawing().devicePixelRatio() == 2.0; }))
        << "the drawing takes the ratio of the new screen";
    EXPECT_EQ(box.drawing().size(), atOne * 2);
    const auto rows = perRow(box.drawing(), kBlue);
    // Row r at ratio 1 becomes rows 2r and 2r + 1 at ratio 2, each twice as long.
    EXPECT_EQ(rows[std::size_t(2 * rowAtOne)], 2 * atOne.width()) << "the old line is kept, scaled";
    EXPECT_EQ(rows[std::size_t(2 * rowAtOne + 1)], 2 * atOne.width());

    // Another height and another colour, so the old line, now two pixels thick, does not enter the
    // count.
    box.drawLine(QPointF(0, 275), QPointF(1440, 275), QColor(255, 0, 0));
    const auto red = perColumn(box.drawing(), QColor(255, 0, 0));
    EXPECT_EQ(notExactly(red, 1, 0, red.size()), "") << "a new line is one device pixel thick on the new screen";

    window.move(screens[0]->geometry().topLeft() + QPoint(20, 20));
    ASSERT_TRUE(test::waitUntil([&] { return box.drawing().devicePixelRatio() == 1.0; }));
    EXPECT_EQ(box.drawing().size(), atOne);
    // The two rows have become one again, of the first length: going there and back loses nothing
    // of this line.
    EXPECT_EQ(perRow(box.drawing(), kBlue)[std::size_t(rowAtOne)], atOne.width()) << "and back again";
}

// Lines drawn into a layer of the box's geometry (as a recall pass's workers draw them) and
// laid down give the drawing and the screen that drawing the lines in the box gives.
TEST(TraceAtScale, RecallTraceLaidDownFromALayerIsTheTraceDrawnInTheBox)
{
    CorvaneModule module;
    RecallWindow drawnWindow(module), laidWindow(module);
    drawnWindow.show();
    laidWindow.show();
    TraceBox& drawn = *drawnWindow.traceBox();
    TraceBox& laid = *laidWindow.traceBox();
    drawn.clear();
    laid.clear();

    // Taken from the box that the layer will be laid on, since the pixels only fit a drawing of
    // the same size and scale.
    const LayerGeometry geometry = laid.layerGeometry();
    EXPECT_EQ(geometry.width, laid.drawing().width()) << "device pixels";
    TraceLayer layer;
    layer.setGeometry(geometry);
    // Entry 0 stays zero and no line uses it: the units below run from 1 to 15.
    LayerPalette palette{};
    for (int entry = 1; entry < 16; ++entry)
        palette[std::size_t(entry)] = module.unitColour(entry);
    // Fixed arithmetic scatters the lines, the same in every run: for i = 1 from (7, 131) to (8,
    // 17) as unit 2. As 7 and 1440 share no factor, 3000 lines start at each x at least twice, so
    // lines of different colours cross and the order of drawing matters.
    for (int i = 0; i < 3000; ++i) {
        const QPointF from((i * 7) % 1440, (i * 131) % 1100);
        const QPointF to(from.x() + 1, (i * 17) % 1100);
        const int unit = 1 + i % 15;
        // The box is given the colour itself and the layer the unit's number, which take() turns
        // into the same colour through the palette.
        drawn.drawRgbLine(from, to, palette[std::size_t(unit)]);
        layer.drawLine(from, to, unit);
    }
    LaidPixels pixels;
    layer.take(pixels, palette);
    laid.layDown(pixels);

    // The count of lines has to come across with the pixels, as if each line had been drawn in the
    // box.
    EXPECT_EQ(laid.linesSinceClear(), drawn.linesSinceClear());
    EXPECT_TRUE(laid.drawing() == drawn.drawing()) << "the drawings differ";
    EXPECT_TRUE(onScreen(laid) == onScreen(drawn)) << "the boxes show different pictures";
}
