#pragma once
// Small pieces of test data shared by several test programs.
#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <initializer_list>

namespace corvane::test {

// Characters given by their codes, as the device sends them.
inline QByteArray bytesOf(std::initializer_list<int> codes)
{
    QByteArray out;
    for (int c : codes)
        out.append(char(c));
    return out;
}

// A line a fake view was asked to draw.
struct DrawnLine {
    QPointF from;
    QPointF to;
    QColor colour;
};

} // namespace corvane::test
