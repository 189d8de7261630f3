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

// Draws from `from` to `to`, in the image's own pixels (pixel centres at half-integers),
// in the opaque colour `colour`. Pixels outside the image are left out. The image must be
// Format_RGB32 or Format_ARGB32_Premultiplied; other formats are left untouched.
void drawAliasedLine(QImage& image, QPointF from, QPointF to, QRgb colour);

} // namespace corvane
