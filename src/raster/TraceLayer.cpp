#include "raster/TraceLayer.h"

#include "core/SameBits.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane {

bool LayerGeometry::operator==(const LayerGeometry& other) const
{
    return width == other.width && height == other.height && pixelsPerRow == other.pixelsPerRow
        && sameBits(xPerUser, other.xPerUser) && sameBits(yPerUser, other.yPerUser);
}

bool LayerGeometry::indexable() const
{
    const auto row = std::uint64_t(std::max<qsizetype>(std::max<qsizetype>(pixelsPerRow, width), 0));
    return width >= 0 && height >= 0 && row * std::uint64_t(height) <= std::uint64_t(UINT32_MAX);
}

QRect DrawnExtent::pixels(const QRect& bounds) const
{
    if (isEmpty())
        return QRect();
    // Ends far outside the picture (or beyond int) are cut to it before they are rounded.
    auto cut = [](double v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : int(v); };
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
    m_lines = 0;
    m_pixelsWritten = 0;
    if (geometry == m_geometry && !m_pixels.empty() && m_extent.isEmpty())
        return; // a take left it empty
    m_geometry = geometry;
    const int width = std::max(0, geometry.width);
    const int height = std::max(0, geometry.height);
    m_pixels.assign(std::size_t(width) * std::size_t(height), 0);
    m_canvas = LineCanvas{m_pixels.data(), width, width, height};
    m_extent.clear();
    m_lines = 0;
}

void TraceLayer::release()
{
    std::vector<std::uint8_t>().swap(m_pixels);
    m_geometry = LayerGeometry{};
    m_canvas = LineCanvas{};
    m_extent.clear();
    m_lines = 0;
    m_pixelsWritten = 0;
}

// Not vectorised, as the trace box's own line drawing: pairing each end's scaled x and y would
// store them one at a time and load them two at a time, a wait longer than drawing the line.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-slp-vectorize")))
#endif
void TraceLayer::drawLine(QPointF from, QPointF to, int entry)
{
    ++m_lines;
    if (m_pixels.empty() || entry <= 0 || entry >= int(LayerPalette().size()))
        return;
    PixelEnds ends;
    if (drawUserLineAs<std::uint8_t>(m_canvas, m_geometry.xPerUser, m_geometry.yPerUser, from, to,
                                     std::uint8_t(entry), ends)) {
        m_extent.add(ends);
        // A line writes a pixel per step along its longer side, and never more than the
        // picture's width or height of them.
        const double steps = std::max(std::fabs(ends.x2 - ends.x1), std::fabs(ends.y2 - ends.y1));
        const double most = double(std::max(m_canvas.width, m_canvas.height));
        m_pixelsWritten += std::size_t(std::min(steps, most)) + 2;
    }
}

void TraceLayer::take(LaidPixels& out, const LayerPalette& palette)
{
    out.clear();
    out.lines = m_lines;
    m_lines = 0;
    m_pixelsWritten = 0;
    const QRect area = m_extent.pixels(QRect(0, 0, m_canvas.width, m_canvas.height));
    m_extent.clear();
    if (area.isEmpty())
        return;
    out.touched = area;
    QRgb colours[256] = {};
    for (std::size_t entry = 1; entry < palette.size(); ++entry)
        colours[entry] = palette[entry] | 0xff000000u;
    const auto width = std::size_t(m_canvas.width);
    const auto pictureRow = std::size_t(std::max<qsizetype>(m_geometry.pixelsPerRow, m_geometry.width));
    for (int y = area.top(); y <= area.bottom(); ++y) {
        std::uint8_t* const row = m_pixels.data() + std::size_t(y) * width;
        const std::uint32_t rowIndex = std::uint32_t(std::size_t(y) * pictureRow);
        int x = area.left();
        const int end = area.right() + 1;
        auto pass = [&](int k) {
            if (row[k]) {
                out.pixels.push_back(PixelWrite{rowIndex + std::uint32_t(k), colours[row[k]]});
                row[k] = 0;
            }
        };
#if defined(__SSE2__)
        // Most of the area is bare: pass over sixteen bare pixels at a time.
        const __m128i zero = _mm_setzero_si128();
        for (; x + 16 <= end; x += 16) {
            const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, zero)) == 0xFFFF)
                continue;
            for (int k = x; k < x + 16; ++k)
                pass(k);
        }
#endif
        for (; x < end; ++x)
            pass(x);
    }
}

void layDownPixels(const LineCanvas& picture, const LaidPixels& laid)
{
    if (!picture.bits)
        return;
    QRgb* const pixels = reinterpret_cast<QRgb*>(picture.bits);
    const std::size_t size = std::size_t(picture.bytesPerLine / qsizetype(sizeof(QRgb))) * std::size_t(picture.height);
    for (const PixelWrite& write : laid.pixels) {
        if (write.index < size) // pixels for another geometry never write past the picture
            pixels[write.index] = write.colour;
    }
}

} // namespace corvane
