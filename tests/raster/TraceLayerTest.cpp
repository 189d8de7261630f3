#include "raster/TraceLayer.h"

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
    int entry; // in kPalette
};

const LayerPalette kPalette = {0,
                               qRgb(255, 128, 0),
                               qRgb(0, 0, 0),
                               qRgb(255, 0, 0),
                               qRgb(255, 255, 0),
                               qRgb(0, 255, 0),
                               qRgb(0, 255, 255),
                               qRgb(0, 0, 255),
                               qRgb(255, 0, 255),
                               qRgb(1, 2, 3),
                               qRgb(250, 251, 252),
                               qRgb(10, 200, 30),
                               qRgb(77, 77, 77),
                               qRgb(128, 0, 0),
                               qRgb(0, 128, 0),
                               qRgb(0, 0, 128)};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Lines a trace box meets: ordinary segments crossing each other, the two edges of the
// scale, dots, lines partly or wholly off the picture, far-off and non-finite ends.
std::vector<UserLine> awkwardLines()
{
    std::vector<UserLine> lines;
    // Finite ends whose sum is not, among lines whose extent would not cover its pixels.
    lines.push_back({QPointF(100, 100), QPointF(1.7e308, 1.7e308), 11});
    for (int i = 0; i < 400; ++i) {
        const double x = (i * 37) % 1440, y = (i * 113) % 1100;
        lines.push_back({QPointF(x, y), QPointF(x + (i % 9) - 4, (i * 71) % 1100), 1 + i % 15});
    }
    lines.push_back({QPointF(0, 0), QPointF(1440, 0), 1});
    lines.push_back({QPointF(0, 1100), QPointF(1440, 1100), 2});
    lines.push_back({QPointF(1439, 200), QPointF(0, 900), 3}); // the midnight wrap
    lines.push_back({QPointF(700, 550), QPointF(700, 550), 4});  // a dot
    lines.push_back({QPointF(-300, -50), QPointF(2000, 1500), 5});
    lines.push_back({QPointF(-500, 10), QPointF(-20, 900), 6}); // wholly off
    lines.push_back({QPointF(1e300, 5), QPointF(-1e300, 900), 7});
    lines.push_back({QPointF(kNaN, 10), QPointF(20, 30), 8});
    lines.push_back({QPointF(10, kInf), QPointF(20, 30), 9});
    lines.push_back({QPointF(1440, 0), QPointF(1440, 1100), 10}); // along the far edge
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
                             lines[i].to, kPalette[std::size_t(lines[i].entry)], ends);
                layer.drawLine(lines[i].from, lines[i].to, lines[i].entry);
            }
            layer.take(laid, kPalette);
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
    layer.drawLine(QPointF(0, 550), QPointF(1440, 550), 3);
    LaidPixels laid;
    layer.take(laid, kPalette);
    EXPECT_EQ(laid.pixels.size(), 100u);
    layer.take(laid, kPalette);
    EXPECT_TRUE(laid.pixels.empty());
    EXPECT_EQ(laid.lines, 0);

    layer.drawLine(QPointF(0, 550), QPointF(1440, 550), 3);
    layer.setGeometry(LayerGeometry{50, 40, 50, 50 / 1440.0, 40 / 1100.0}); // drawn for the old size
    layer.take(laid, kPalette);
    EXPECT_TRUE(laid.pixels.empty());
}
