#pragma once
// One-pixel aliased lines written straight into a 32-bit image's scanlines.
//
// A trace box draws one line per record, and a recall pass may draw millions of them;
// through a painter each one costs a pen change and a rasteriser set-up. This draws the
// same pixels as the raster painter's one-pixel pen (square caps, no antialiasing, no
// transform) at the cost of the pixels alone, so the image can stay the drawing's only store.
#include <QImage>
#include <QPointF>
#include <QRgb>

#include <cstdint>
#include <utility>

namespace corvane {

// The scanlines of a 32-bit image, for drawing many lines without asking the image for them
// each time. Valid while the image is neither detached nor resized.
struct LineCanvas {
    uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    int width = 0;
    int height = 0;
};

void drawAliasedLine(const LineCanvas& canvas, QPointF from, QPointF to, QRgb colour);

namespace aliased {

// End points are taken in 1/64 pixel (26.6 fixed point, cut toward zero) and the minor
// axis is followed in 1/65536 pixel (16.16): the raster painter works in these units, and
// working in them too is what makes the two pictures agree pixel for pixel.
constexpr int kSub = 64;
constexpr int kHalf = kSub / 2;

inline int toSubpixel(double v) { return static_cast<int>(v * kSub); }
// v / 2^bits rounded down, negative v included: >> on a signed number is an arithmetic shift
// on every target built for (the assertion checks it), so no pixel needs a branch.
static_assert((std::int64_t(-1) >> 1) == -1 && (std::int64_t(-65) >> 6) == -2, "signed >> must round down");
constexpr std::int64_t floorShift(std::int64_t v, int bits) { return v >> bits; }
inline int pixelOf(int sub) { return int(floorShift(sub, 6)); }
inline int pixelOfStep(std::int64_t step) { return int(floorShift(step, 16)); }

// Steps one pixel at a time along the major axis (a) from a1 to a2, placing one pixel per
// step at the minor axis (b) position of the line there. Square caps: each end reaches half
// a pixel beyond its point, so a line covers the pixels whose centres lie within it.
template <typename Put>
inline void stepAlong(int a1, int b1, int a2, int b2, Put put)
{
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    const int span = a2 - a1;
    if (span == 0)
        return;
    // In 32 bits when the minor step fits them (all but very long lines): a 64-bit division
    // costs a short line more than its pixels.
    const int rise = b2 - b1;
    const int slope = (rise > -32768 && rise < 32768) ? rise * 65536 / span : int((std::int64_t(rise) * 65536) / span);
    std::int64_t b = std::int64_t(b1) * 1024; // 26.6 to 16.16
    a1 -= kHalf;
    b -= floorShift(slope, 1);
    a2 += kHalf;
    int a = pixelOf(a1 + kHalf);
    const int end = pixelOf(a2 + kHalf);
    if (a == end)
        return;
    const int towardCentre = slope > 0 ? kHalf : 0;
    const std::int64_t lead = std::int64_t(a * kSub + towardCentre - a1) * slope;
    b += floorShift(lead, 6);
    for (; a < end; ++a, b += slope)
        put(a, pixelOfStep(b));
}

} // namespace aliased

// The common case, inline for callers that draw millions of lines: both ends at least a
// pixel inside the image and a sub-pixel or more apart, so no pixel can fall outside it and
// the ends cannot be the same point. Draws and returns true only then (NaN and infinite
// ends fail the range test); otherwise draws nothing and returns false, and the caller
// hands the line to drawAliasedLine, which draws the same pixels as this would.
// Writes `pixel` as it is into a canvas of Pixel-sized pixels.
template <typename Pixel>
inline bool drawAliasedLineWellInsideAs(const LineCanvas& canvas, double x1, double y1, double x2, double y2,
                                        Pixel pixel)
{
    const double right = canvas.width - 1, bottom = canvas.height - 1;
    if (!(x1 >= 1 && x1 <= right && x2 >= 1 && x2 <= right && y1 >= 1 && y1 <= bottom && y2 >= 1 && y2 <= bottom))
        return false;
    const int sx1 = aliased::toSubpixel(x1), sy1 = aliased::toSubpixel(y1);
    const int sx2 = aliased::toSubpixel(x2), sy2 = aliased::toSubpixel(y2);
    const int dx = sx2 > sx1 ? sx2 - sx1 : sx1 - sx2;
    const int dy = sy2 > sy1 ? sy2 - sy1 : sy1 - sy2;
    // Ends within a sub-pixel may be the same point by QPointF's fuzzy ==, drawn as a dot.
    if (dx <= 1 && dy <= 1)
        return false;
    uchar* const bits = canvas.bits;
    const qsizetype stride = canvas.bytesPerLine;
    if (dx < dy)
        aliased::stepAlong(sy1, sx1, sy2, sx2,
                           [=](int y, int x) { reinterpret_cast<Pixel*>(bits + qsizetype(y) * stride)[x] = pixel; });
    else
        aliased::stepAlong(sx1, sy1, sx2, sy2,
                           [=](int x, int y) { reinterpret_cast<Pixel*>(bits + qsizetype(y) * stride)[x] = pixel; });
    return true;
}

// The same in a 32-bit image, in an opaque colour.
inline bool drawAliasedLineWellInside(const LineCanvas& canvas, double x1, double y1, double x2, double y2,
                                      QRgb colour)
{
    return drawAliasedLineWellInsideAs<QRgb>(canvas, x1, y1, x2, y2, colour | 0xff000000u);
}

// drawAliasedLine into a canvas of Pixel-sized pixels, writing `pixel` as it is (made for
// QRgb and for one-byte pixels).
template <typename Pixel>
void drawAliasedLineAs(const LineCanvas& canvas, QPointF from, QPointF to, Pixel pixel);

// Draws from `from` to `to`, in the image's own pixels (pixel centres at half-integers),
// in the opaque colour `colour`. Pixels outside the image are left out. The image must be
// Format_RGB32 or Format_ARGB32_Premultiplied; other formats are left untouched.
void drawAliasedLine(QImage& image, QPointF from, QPointF to, QRgb colour);

} // namespace corvane
