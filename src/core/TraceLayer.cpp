/*
 * Collects lines on an off-screen layer and moves the pixels they set into a list that can be
 * written to a picture. setGeometry sizes the layer, drawLine draws and widens the extent, take
 * gathers the non-zero pixels inside it and clears them, and layDownPixels writes them out. A
 * pixel of 0 counts as bare, and a pixel's index counts from the start of the layer, row after
 * row.
 */
#include "core/TraceLayer.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane {

namespace {
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
} // namespace

bool LayerGeometry::operator==(const LayerGeometry& other) const
{
    return width == other.width && height == other.height && pixelsPerRow == other.pixelsPerRow
        && sameBits(xPerUser, other.xPerUser) && sameBits(yPerUser, other.yPerUser);
}

QRect DrawnExtent::pixels(const QRect& bounds) const
{
    if (isEmpty())
        return QRect();
    // Ends far outside the picture (or beyond int) are cut to it before they are rounded.
    auto cut = [](double v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : int(v); };
    // With bounds 0 to 99, an extent of 10.4 to 20.2 gives 8 to 23. One of 150 to 160 gives left
    // 100 and right 99: the limits reach one past the bounds so that an extent wholly outside
    // comes out empty.
    const int left = cut(std::floor(m_left) - 2, bounds.left(), bounds.right() + 1);
    const int right = cut(std::ceil(m_right) + 2, bounds.left() - 1, bounds.right());
    const int top = cut(std::floor(m_top) - 2, bounds.top(), bounds.bottom() + 1);
    const int bottom = cut(std::ceil(m_bottom) + 2, bounds.top() - 1, bounds.bottom());
    if (left > right || top > bottom)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void TraceLayer::setGeometry(const LayerGeometry& geometry)
{
    // With the same geometry and nothing drawn the layer is already bare, so the refill is spared.
    if (geometry == m_geometry && m_extent.isEmpty())
        return;
    m_geometry = geometry;
    const auto rows = std::size_t(std::max(0, geometry.height));
    const auto stride = std::size_t(std::max<qsizetype>(geometry.pixelsPerRow, geometry.width));
    m_pixels.assign(rows * stride, 0);
    // The canvas points into m_pixels, so it must be made anew after assign, which may move them.
    m_canvas = LineCanvas{reinterpret_cast<uchar*>(m_pixels.data()), qsizetype(stride * sizeof(QRgb)),
                          std::max(0, geometry.width), std::max(0, geometry.height)};
    m_extent.clear();
    m_lines = 0;
}

// As the trace box's own line drawing: see there why GCC must not pair the scaled ends.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-slp-vectorize")))
#endif
void TraceLayer::drawLine(QPointF from, QPointF to, QRgb colour)
{
    // Counts the lines asked for, even those that draw nothing.
    ++m_lines;
    if (m_pixels.empty())
        return;
    PixelEnds ends;
    if (drawUserLine(m_canvas, m_geometry.xPerUser, m_geometry.yPerUser, from, to, colour, ends))
        m_extent.add(ends);
}

void TraceLayer::take(LaidPixels& out)
{
    out.clear();
    out.lines = m_lines;
    m_lines = 0;
    const QRect area = m_extent.pixels(QRect(0, 0, m_canvas.width, m_canvas.height));
    m_extent.clear();
    if (area.isEmpty())
        return;
    out.touched = area;
    const std::size_t stride = std::size_t(m_canvas.bytesPerLine) / sizeof(QRgb);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        QRgb* const row = m_pixels.data() + std::size_t(y) * stride;
        const std::uint32_t rowIndex = std::uint32_t(std::size_t(y) * stride);
        int x = area.left();
        const int end = area.right() + 1;
#if defined(__SSE2__)
        // Most of the area is bare: pass over four bare pixels at a time.
        const __m128i zero = _mm_setzero_si128();
        for (; x + 4 <= end; x += 4) {
            // A zero pixel compares to all ones, so a mask of 0xFFFF means four bare pixels. For x
            // from 5 to 14 the blocks start at 5 and 9, and the loop below takes 13 and 14.
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(four, zero)) == 0xFFFF)
                continue;
            for (int k = x; k < x + 4; ++k) {
                if (row[k]) {
                    out.pixels.push_back(PixelWrite{rowIndex + std::uint32_t(k), row[k]});
                    // Clearing here leaves the layer bare for the next round, provided the extent
                    // covers each pixel drawn.
                    row[k] = 0;
                }
            }
        }
#endif
        for (; x < end; ++x) {
            if (row[x]) {
                out.pixels.push_back(PixelWrite{rowIndex + std::uint32_t(x), row[x]});
                row[x] = 0;
            }
        }
    }
}

void layDownPixels(const LineCanvas& picture, const LaidPixels& laid)
{
    if (!picture.bits)
        return;
    QRgb* const pixels = reinterpret_cast<QRgb*>(picture.bits);
    // Only the index is checked, so the picture needs the layer's row length for pixels to land
    // where they were drawn: at 1004 per row, index 2011 is x 3 in row 2.
    const std::size_t size = std::size_t(picture.bytesPerLine / qsizetype(sizeof(QRgb))) * std::size_t(picture.height);
    for (const PixelWrite& write : laid.pixels) {
        if (write.index < size) // pixels for another geometry never write past the picture
            pixels[write.index] = write.colour;
    }
}

} // namespace corvane
