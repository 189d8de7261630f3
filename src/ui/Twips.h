#pragma once
// Window layouts are given in twips: 15 to a pixel at 96 pixels per inch.
#include <QRect>
#include <cmath>

namespace corvane {

inline int twipsToPixels(double twips) { return int(std::lround(twips / 15.0)); }
inline QRect twipsRect(double left, double top, double width, double height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

} // namespace corvane
