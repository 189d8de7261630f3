#pragma once
// The lines of one of the report's own small text files, with their numbers: UTF-8,
// LF or CR LF line ends, each line trimmed, blank lines and '#' comment lines left out.
#include <QByteArray>
#include <QString>
#include <vector>

namespace corvane {

struct NumberedLine {
    int number = 0; // counted from 1
    QString text;
};

std::vector<NumberedLine> meaningfulLines(const QByteArray& text);

} // namespace corvane
