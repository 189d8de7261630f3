#pragma once
// Trace lines drawn away from the picture they belong to, and laid down on it later.
//
// A recall pass draws millions of lines; drawing them on worker threads, each worker into a
// layer of its own, leaves the window thread only the pixels to copy. A layer has the
// picture's geometry and draws exactly as the trace box does (the same scaling, the same
// rasteriser), so laying down the pixels a run of lines left gives the very picture that
// drawing those lines on it would have given. Later lines lie over earlier ones within a
// layer; layers laid down in order keep that order between them.
#include "raster/AliasedLine.h"

#include <QPointF>
#include <QRect>
#include <QRgb>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace corvane {

// A picture's device pixels and its user scale.
struct LayerGeometry {
    int width = 0;
    int height = 0;
    qsizetype pixelsPerRow = 0; // the picture's row stride, in pixels
    double xPerUser = 0;
    double yPerUser = 0;

    // Whether every pixel's place (row x pixelsPerRow + column) fits a PixelWrite's index.
    bool indexable() const;

    // Alike to the bit, so a scale is never taken for another that merely compares equal.
    bool operator==(const LayerGeometry& other) const;
    bool operator!=(const LayerGeometry& other) const { return !(*this == other); }
};

// A user line's ends in the picture's pixels.
struct PixelEnds {
    double x1, y1, x2, y2;
};

// Draws a line given in user coordinates into a canvas of Pixel-sized pixels, scaled by the
// given pixels per user unit, writing `pixel` as it is. False when nothing was drawn because
// an end is not a finite number.
// Inline: the trace box and the layers draw every record of a pass through it.
template <typename Pixel>
inline bool drawUserLineAs(const LineCanvas& canvas, double xPerUser, double yPerUser, QPointF from, QPointF to,
                           Pixel pixel, PixelEnds& ends)
{
    ends.x1 = from.x() * xPerUser;
    ends.x2 = to.x() * xPerUser;
    ends.y1 = from.y() * yPerUser;
    ends.y2 = to.y() * yPerUser;
    if (drawAliasedLineWellInsideAs<Pixel>(canvas, ends.x1, ends.y1, ends.x2, ends.y2, pixel))
        return true;
    drawAliasedLineAs<Pixel>(canvas, QPointF(ends.x1, ends.y1), QPointF(ends.x2, ends.y2), pixel);
    // Each end on its own, as the rasteriser tests them: finite ends may have a sum that is not.
    return std::isfinite(ends.x1) && std::isfinite(ends.y1) && std::isfinite(ends.x2) && std::isfinite(ends.y2);
}

// The same into a 32-bit picture, in an opaque colour.
inline bool drawUserLine(const LineCanvas& canvas, double xPerUser, double yPerUser, QPointF from, QPointF to,
                         QRgb colour, PixelEnds& ends)
{
    return drawUserLineAs<QRgb>(canvas, xPerUser, yPerUser, from, to, colour | 0xff000000u, ends);
}

// The smallest box, in pixels, holding the ends of the lines drawn so far.
class DrawnExtent {
public:
    bool isEmpty() const { return m_right < m_left; }
    void clear() { m_left = 0, m_right = -1; }
    void add(const PixelEnds& e)
    {
        if (isEmpty()) {
            m_left = m_right = e.x1;
            m_top = m_bottom = e.y1;
        }
        m_left = std::min(m_left, std::min(e.x1, e.x2));
        m_right = std::max(m_right, std::max(e.x1, e.x2));
        m_top = std::min(m_top, std::min(e.y1, e.y2));
        m_bottom = std::max(m_bottom, std::max(e.y1, e.y2));
    }
    // The pixels the lines can have touched (a line's ends reach half a pixel past its
    // points, and are rounded), within `bounds`.
    QRect pixels(const QRect& bounds) const;

private:
    double m_left = 0, m_top = 0, m_right = -1, m_bottom = -1;
};

// One pixel a run of lines left: its place (row x pixelsPerRow + column) and colour.
struct PixelWrite {
    std::uint32_t index;
    QRgb colour;
};

// What a run of lines left in a layer, to be laid down on the picture.
struct LaidPixels {
    std::vector<PixelWrite> pixels; // each pixel once, in row order
    QRect touched;                  // holds every pixel written, in the picture's pixels
    int lines = 0;                  // lines drawn, those that left no pixel included

    void clear()
    {
        pixels.clear();
        touched = QRect();
        lines = 0;
    }
};

// The colours a layer's lines are drawn in, by entry; entry 0 is no colour.
using LayerPalette = std::array<QRgb, 16>;

class TraceLayer {
public:
    TraceLayer() = default;
    TraceLayer(const TraceLayer&) = delete;
    TraceLayer& operator=(const TraceLayer&) = delete;

    // Fits the layer to pictures of this geometry, empty.
    void setGeometry(const LayerGeometry& geometry);
    const LayerGeometry& geometry() const { return m_geometry; }
    // Gives back the layer's memory, until the next setGeometry.
    void release();

    // A line in the colour of palette entry 1..15 (a byte a pixel: a quarter of the room
    // and of the reading a colour a pixel would take).
    void drawLine(QPointF from, QPointF to, int entry);
    // About how many pixels the lines since the last take wrote, repeats included: a run of
    // lines is handed over before its pixels can fill more than a bounded list.
    std::size_t pixelsWritten() const { return m_pixelsWritten; }
    // Hands over the pixels the lines since the last take left, in the palette's colours,
    // and empties the layer.
    void take(LaidPixels& out, const LayerPalette& palette);

private:
    LayerGeometry m_geometry;
    std::vector<std::uint8_t> m_pixels; // palette entries; 0 where nothing is drawn
    LineCanvas m_canvas;
    DrawnExtent m_extent;
    int m_lines = 0;
    std::size_t m_pixelsWritten = 0;
};

// Writes the pixels into a picture of the geometry they were drawn for.
void layDownPixels(const LineCanvas& picture, const LaidPixels& laid);

} // namespace corvane
