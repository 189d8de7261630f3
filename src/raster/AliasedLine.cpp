#include "raster/AliasedLine.h"

#include <QtMath>

#include <algorithm>
#include <cmath>


namespace corvane {

namespace {

// End points are taken in 1/64 pixel (26.6 fixed point, cut toward zero) and the minor
// axis is followed in 1/65536 pixel (16.16): the raster painter works in these units, and
// working in them too is what makes the two pictures agree pixel for pixel.
template <typename Pixel>
class Scanlines {
public:
    Scanlines(const LineCanvas& canvas, Pixel pixel)
        : m_bits(canvas.bits), m_stride(canvas.bytesPerLine), m_width(canvas.width), m_height(canvas.height),
          m_pixel(pixel)
    {
    }

    void put(int x, int y) const
    {
        if (unsigned(x) < unsigned(m_width) && unsigned(y) < unsigned(m_height))
            reinterpret_cast<Pixel*>(m_bits + qsizetype(y) * m_stride)[x] = m_pixel;
    }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    uchar* m_bits;
    qsizetype m_stride;
    int m_width;
    int m_height;
    Pixel m_pixel;
};

// Cuts the line to lo..hi along one axis (a), moving the other (b) along with it.
bool clipAxis(double& a1, double& b1, double& a2, double& b2, double lo, double hi)
{
    if (a1 < lo) {
        if (a2 <= lo)
            return false;
        b1 += (b2 - b1) / (a2 - a1) * (lo - a1);
        a1 = lo;
    } else if (a1 > hi) {
        if (a2 >= hi)
            return false;
        b1 += (b2 - b1) / (a2 - a1) * (hi - a1);
        a1 = hi;
    }
    if (a2 < lo) {
        b2 += (b2 - b1) / (a2 - a1) * (lo - a2);
        a2 = lo;
    } else if (a2 > hi) {
        b2 += (b2 - b1) / (a2 - a1) * (hi - a2);
        a2 = hi;
    }
    return true;
}

// Cuts the line to the image and one pixel around it (x first, then y), as the painter does
// before it steps, so far-off end points neither overflow the fixed-point units nor tilt
// the line differently.
bool clipToMargin(double& x1, double& y1, double& x2, double& y2, int width, int height)
{
    return clipAxis(x1, y1, x2, y2, -1, width + 1) && clipAxis(y1, x1, y2, x2, -1, height + 1);
}

// False when QPointF's fuzzy == cannot find these x equal: they differ by more than its
// 1e-12 for a zero and by more than 1e-12 of the larger size. Cheaper than asking it, and
// nearly every line has ends far apart.
inline bool mayBeSamePoint(double x1, double x2)
{
    const double apart = std::fabs(x1 - x2);
    return apart <= 1e-12 || apart * 1e12 <= std::max(std::fabs(x1), std::fabs(x2));
}

} // namespace

void drawAliasedLine(QImage& image, QPointF from, QPointF to, QRgb colour)
{
    if (image.isNull() || (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied))
        return;
    drawAliasedLine(LineCanvas{image.bits(), image.bytesPerLine(), image.width(), image.height()}, from, to, colour);
}

void drawAliasedLine(const LineCanvas& canvas, QPointF from, QPointF to, QRgb colour)
{
    drawAliasedLineAs<QRgb>(canvas, from, to, colour | 0xff000000u);
}

template <typename Pixel>
void drawAliasedLineAs(const LineCanvas& canvas, QPointF from, QPointF to, Pixel pixel)
{
    if (!canvas.bits)
        return;
    double x1 = from.x(), y1 = from.y(), x2 = to.x(), y2 = to.y();
    if (drawAliasedLineWellInsideAs<Pixel>(canvas, x1, y1, x2, y2, pixel))
        return;
    // A finite sum has finite terms; a sum that overflowed may still have them.
    if (!std::isfinite(x1 + y1 + x2 + y2)
        && (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)))
        return;
    const Scanlines<Pixel> lines(canvas, pixel);
    if (mayBeSamePoint(x1, x2) && from == to) {
        // A line of no length is the one pixel nearest its point.
        lines.put(qRound(x1), qRound(y1));
        return;
    }
    // Lines inside the image, nearly all of them, need no cutting.
    const bool inside = std::min({x1, x2, y1, y2}) >= 0 && std::max(x1, x2) <= lines.width()
        && std::max(y1, y2) <= lines.height();
    if (!inside && !clipToMargin(x1, y1, x2, y2, lines.width(), lines.height()))
        return;
    const int sx1 = aliased::toSubpixel(x1), sy1 = aliased::toSubpixel(y1), sx2 = aliased::toSubpixel(x2), sy2 = aliased::toSubpixel(y2);
    const int dx = sx2 > sx1 ? sx2 - sx1 : sx1 - sx2;
    const int dy = sy2 > sy1 ? sy2 - sy1 : sy1 - sy2;
    if (dx < dy)
        aliased::stepAlong(sy1, sx1, sy2, sx2, [&](int y, int x) { lines.put(x, y); });
    else
        aliased::stepAlong(sx1, sy1, sx2, sy2, [&](int x, int y) { lines.put(x, y); });
}

template void drawAliasedLineAs<QRgb>(const LineCanvas&, QPointF, QPointF, QRgb);
template void drawAliasedLineAs<std::uint8_t>(const LineCanvas&, QPointF, QPointF, std::uint8_t);

} // namespace corvane
