#pragma once
// Small pieces of test data shared by several test programs.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointF>
#include <initializer_list>
#include <string>
#include <vector>

namespace corvane::test {

// Characters given by their codes, as the device sends them.
inline QByteArray bytesOf(std::initializer_list<int> codes)
{
    QByteArray out;
    for (int c : codes)
        out.append(char(c));
    return out;
}

// Lines as texts, so a failed comparison prints readably.
inline std::vector<std::string> asText(const QList<QByteArray>& lines)
{
    std::vector<std::string> out;
    for (const QByteArray& line : lines)
        out.push_back(line.toStdString());
    return out;
}

// A line a fake view was asked to draw.
struct DrawnLine {
    QPointF from;
    QPointF to;
    QColor colour;
};

} // namespace corvane::test
