#pragma once
// "CorvaneCircuits.txt": names for the units, one a line as the unit number, a TAB and
// the name ("3<TAB>Kitchen ring"). Blank lines and lines starting with '#' are passed
// over. UTF-8 text; LF or CR LF line ends.
#include "report/LineError.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

namespace corvane {

inline QString circuitsFileName() { return QStringLiteral("CorvaneCircuits.txt"); }

struct CircuitNames {
    std::array<QString, 16> names; // by unit number 1..15; empty for an unnamed unit
    std::vector<LineError> errors; // the lines that could not be read, in order

    QString of(int unit) const
    {
        return unit >= 1 && unit <= 15 ? names[std::size_t(unit)] : QString();
    }
};

// Every well-formed line names its unit; each other line gives an error and names nothing.
CircuitNames parseCircuitNames(const QByteArray& text);

// Largest file read: fifteen names fit in a few kilobytes, and every line of a bigger file
// could give an error to keep.
constexpr qint64 kCircuitsFileLimit = 64 * 1024;

// Longest name kept: a legend tooltip or a table column has no room for a paragraph.
constexpr int kMaxCircuitNameLength = 60;

} // namespace corvane
