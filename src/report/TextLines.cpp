/*
 * Splits a text into its trimmed lines with content; lines passed over are counted too, so "a", a
 * blank line, "# x" and "b" give the numbers 1 and 4, as an editor shows them.
 */
#include "report/TextLines.h"

#include <QList>

namespace corvane {

std::vector<NumberedLine> meaningfulLines(const QByteArray& text)
{
    std::vector<NumberedLine> lines;
    int number = 0;
    for (const QByteArray& raw : text.split('\n')) {
        ++number;
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        lines.push_back({number, line});
    }
    return lines;
}

} // namespace corvane
