#include "core/TraceLayer.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace corvane;

namespace {

struct UserLine {
    QPointF from;
    QPointF to;
    QRgb colour;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Lines a trace box meets: ordinary segments crossing each other, the two edges of the
// scale, dots, lines partly or wholly off the picture, far-off and non-finite ends.
std::vector<UserLine> awkwardLines()
{
    std::vector<UserLine> lines;
    for (int i = 0; i < 400; ++i) {
        const double x = (i * 37) % 1440, y = (i * 113) % 1100;
        lines.push_back({QPointF(x, y), QPointF(x + (i % 9) - 4, (i * 71) % 1100), qRgb(i % 256, 40, 200)});
    }
    lines.push_back({QPointF(0, 0), QPointF(1440, 0), qRgb(255, 0, 0)});
    lines.push_back({QPointF(0, 1100), QPointF(1440, 1100), qRgb(0, 255, 0)});
    lines.push_back({QPointF(1439, 200), QPointF(0, 900), qRgb(0, 0, 255)}); // the midnight wrap
    lines.push_back({QPointF(700, 550), QPointF(700, 550), qRgb(1, 2, 3)});  // a dot
    lines.push_back({QPointF(-300, -50), QPointF(2000, 1500), qRgb(9, 9, 9)});
    lines.push_back({QPointF(-500, 10), QPointF(-20, 900), qRgb(8, 8, 8)}); // wholly off
    lines.push_back({QPointF(1e300, 5), QPointF(-1e300, 900), qRgb(7, 7, 7)});
    lines.push_back({QPointF(kNaN, 10), QPointF(20, 30), qRgb(6, 6, 6)});
    lines.push_back({QPointF(10, kInf), QPointF(20, 30), qRgb(5, 5, 5)});
    lines.push_back({QPointF(1440, 0), QPointF(1440, 1100), qRgb(4, 4, 4)}); // along the far edge
    return lines;
}

struct Picture {
    // A row stride wider than the picture, as an image's can be.
    QImage image;
    LayerGeometry geometry;

    Picture(int width, int height, int rowPixels)
        : image(width, height, QImage::Format_RGB32),
          geometry{width, height, rowPixels, width / 1440.0, height / 1100.0}
    {
    }
    std::vector<QRgb> pixels = std::vector<QRgb>(std::size_t(geometry.pixelsPerRow * geometry.height), 0xffc0c0c0u);
    LineCanvas canvas()
    {
        return LineCanvas{reinterpret_cast<uchar*>(pixels.data()), geometry.pixelsPerRow * 4, geometry.width,
                          geometry.height};
    }
};

} // namespace

TEST(TraceLayer, LaidDownInOrderLayersGiveThePictureTheLinesDrawnOnItWould)
{
    for (const QSize size : {QSize(637, 421), QSize(1274, 842), QSize(956, 632), QSize(3, 2)}) {
        SCOPED_TRACE(size.width());
        Picture direct(size.width(), size.height(), size.width() + 5);
        Picture layered(size.width(), size.height(), size.width() + 5);
        const auto lines = awkwardLines();
        // Three layers, the lines split among them in order, so later layers must cover
        // earlier; after each, the picture is what drawing the lines so far on it gives.
        TraceLayer layer;
        layer.setGeometry(layered.geometry);
        LaidPixels laid;
        int laidLines = 0;
        for (std::size_t start = 0; start < lines.size(); start += 150) {
            const std::size_t end = std::min(lines.size(), start + 150);
            for (std::size_t i = start; i < end; ++i) {
                PixelEnds ends;
                drawUserLine(direct.canvas(), direct.geometry.xPerUser, direct.geometry.yPerUser, lines[i].from,
                             lines[i].to, lines[i].colour, ends);
                layer.drawLine(lines[i].from, lines[i].to, lines[i].colour);
            }
            layer.take(laid);
            laidLines += laid.lines;
            for (const PixelWrite& w : laid.pixels) {
                const int y = int(w.index / std::uint32_t(layered.geometry.pixelsPerRow));
                const int x = int(w.index % std::uint32_t(layered.geometry.pixelsPerRow));
                EXPECT_TRUE(laid.touched.contains(x, y)) << x << "," << y;
                EXPECT_LT(x, size.width());
            }
            layDownPixels(layered.canvas(), laid);
            EXPECT_EQ(layered.pixels, direct.pixels) << "after line " << end;
        }
        EXPECT_EQ(laidLines, int(lines.size()));
    }
}

TEST(TraceLayer, ATakeEmptiesTheLayerAndANewGeometryStartsItAfresh)
{
    Picture picture(100, 80, 100);
    TraceLayer layer;
    layer.setGeometry(picture.geometry);
    layer.drawLine(QPointF(0, 550), QPointF(1440, 550), qRgb(255, 0, 0));
    LaidPixels laid;
    layer.take(laid);
    EXPECT_EQ(laid.pixels.size(), 100u);
    layer.take(laid);
    EXPECT_TRUE(laid.pixels.empty());
    EXPECT_EQ(laid.lines, 0);

    layer.drawLine(QPointF(0, 550), QPointF(1440, 550), qRgb(255, 0, 0));
    layer.setGeometry(LayerGeometry{50, 40, 50, 50 / 1440.0, 40 / 1100.0}); // drawn for the old size
    layer.take(laid);
    EXPECT_TRUE(laid.pixels.empty());
}
