#pragma once
// How many pixels two pictures differ in, compared as the colours QImage::pixel() reads; two
// pictures of different sizes differ in more pixels than either has.
#include <QImage>

namespace corvane::test {

inline long differingPixels(const QImage& a, const QImage& b)
{
    if (a == b)
        return 0;
    if (a.size() != b.size())
        return long(a.width()) * a.height() + 1;
    long differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    return differing;
}

} // namespace corvane::test
