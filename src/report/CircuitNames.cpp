/*
 * Parses the circuit names text line by line. The checks run in a fixed order, and the first to
 * fail records one error under the line's own number and skips the line, so a bad line never stops
 * those after it.
 */
#include "report/CircuitNames.h"

#include "report/TextLines.h"

namespace corvane {

CircuitNames parseCircuitNames(const QByteArray& text)
{
    CircuitNames circuits;
    auto error = [&](int line, const QString& message) { circuits.errors.push_back({line, message}); };
    for (const NumberedLine& line : meaningfulLines(text)) {
        // Only the first TAB separates. A later one inside the name, as in "3<TAB>A<TAB>B", stays
        // in it and fails the control character check.
        const int tab = line.text.indexOf(QLatin1Char('\t'));
        if (tab < 0) {
            error(line.number, QStringLiteral("expected a unit number, a TAB and a name"));
            continue;
        }
        bool isNumber = false;
        const int unit = line.text.left(tab).trimmed().toInt(&isNumber);
        if (!isNumber || unit < 1 || unit > 15) {
            error(line.number, QStringLiteral("the unit number must be 1 to 15"));
            continue;
        }
        const QString name = line.text.mid(tab + 1).trimmed();
        if (name.isEmpty()) {
            error(line.number, QStringLiteral("unit %1 has no name after the TAB").arg(unit));
            continue;
        }
        if (name.size() > kMaxCircuitNameLength) {
            error(line.number, QStringLiteral("the name is longer than %1 characters").arg(kMaxCircuitNameLength));
            continue;
        }
        bool control = false;
        for (const QChar c : name)
            control = control || c.category() == QChar::Other_Control;
        if (control) {
            error(line.number, QStringLiteral("the name holds a control character"));
            continue;
        }
        // The first accepted name stands. A line rejected above leaves its unit free, so a later
        // line can still name it.
        if (!circuits.names[std::size_t(unit)].isEmpty()) {
            error(line.number, QStringLiteral("unit %1 is named twice").arg(unit));
            continue;
        }
        circuits.names[std::size_t(unit)] = name;
    }
    return circuits;
}

} // namespace corvane
