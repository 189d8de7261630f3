/*
 * Parses the rules text line by line into AlertRule values and gives up at the first line that
 * fails. parseAlertRules() splits name from condition; readCondition() picks one of three sentence
 * forms and hands the pieces to readCircuit(), quantityOf() and readDuration(), and the results
 * are written into the one rule passed along. An empty Failure means success; a set one holds the
 * message, to which parseAlertRules() adds the line number. A rule left half filled by a failure
 * is dropped, not stored.
 */
#include "alerts/AlertRules.h"

#include "alerts/AlertId.h"
#include "report/TextLines.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace corvane {

namespace {

using Failure = std::optional<QString>;

const QRegularExpression::PatternOptions kAnyCase = QRegularExpression::CaseInsensitiveOption;

// A plain decimal: no sign, no exponent, not too many digits for a double to hold exactly.
std::optional<double> numberOf(const QString& text)
{
    // A point needs digits on both sides, so "1." and ".5" are refused while "0.5" passes. The
    // limits allow 15 digits in all.
    static const QRegularExpression form(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,6})?$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return text.toDouble();
}

// A number with its unit as written; unit is empty for a bare number.
struct Quantity {
    double value = 0;
    QString unit; // lower case
};

// "1500 W", "1500W", "2 h": a number and, when units is not empty, one of them.
std::optional<Quantity> quantityOf(const QString& text, const QStringList& units)
{
    // The number part accepts any run of digits and points, so "1.2.3 W" matches here and is
    // refused by numberOf().
    static const QRegularExpression form(QStringLiteral("^([0-9.]+)\\s*([a-z]*)$"), kAnyCase);
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto value = numberOf(match.captured(1));
    const QString unit = match.captured(2).toLower();
    // A bare number passes only if the list itself holds an empty string, as the one for
    // today-above rules does.
    if (!value || !units.contains(unit))
        return std::nullopt;
    return Quantity{*value, unit};
}

// Sets circuit and circuitLabel. The forms are tried in the order nothing, "total", digits, name,
// so a circuit whose name is "total" or all digits cannot be reached by that name.
// wholeLineAllowed is true for no-data rules alone.
Failure readCircuit(const QString& text, const CircuitNames& names, bool wholeLineAllowed, AlertRule& rule)
{
    if (text.isEmpty()) {
        if (!wholeLineAllowed)
            return QStringLiteral("the rule names no circuit");
        rule.circuit = kWholeLine;
        rule.circuitLabel = QStringLiteral("the line");
        return std::nullopt;
    }
    if (text.compare(QLatin1String("total"), Qt::CaseInsensitive) == 0) {
        // In a no-data rule "total" means the same as naming no circuit, so both end as
        // kWholeLine.
        rule.circuit = wholeLineAllowed ? kWholeLine : kTotalCircuit;
        rule.circuitLabel = wholeLineAllowed ? QStringLiteral("the line") : QStringLiteral("total");
        return std::nullopt;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (digits.match(text).hasMatch()) {
        // More than two digits become 0 and fail the range check, so a long number never reaches
        // toInt(). "07" is circuit 7, "007" is refused.
        const int unit = text.size() <= 2 ? text.toInt() : 0;
        if (unit < 1 || unit > 15)
            return QStringLiteral("there is no circuit %1: a circuit is 1 to 15, \"total\" or a name from %2")
                .arg(text, circuitsFileName());
        rule.circuit = unit;
        rule.circuitLabel = QStringLiteral("circuit %1").arg(unit);
        return std::nullopt;
    }
    // If two circuits share a name, the lowest unit wins. The label takes the spelling of the
    // circuit names, not the one typed in the rule.
    for (int unit = 1; unit <= 15; ++unit) {
        if (!names.of(unit).isEmpty() && names.of(unit).compare(text, Qt::CaseInsensitive) == 0) {
            rule.circuit = unit;
            rule.circuitLabel = names.of(unit);
            return std::nullopt;
        }
    }
    return QStringLiteral("no circuit is named \"%1\" in %2").arg(text, circuitsFileName());
}

Failure readDuration(const QString& text, AlertRule& rule)
{
    const auto duration = quantityOf(text, {QStringLiteral("s"), QStringLiteral("min"), QStringLiteral("h")});
    if (!duration)
        return QStringLiteral("expected a duration after \"for\", as \"90 s\", \"10 min\" or \"2 h\"");
    const double unitMs = duration->unit == QLatin1String("s") ? 1000 : duration->unit == QLatin1String("min") ? 60000 : 3600000;
    // Rounded to whole milliseconds before the limits are checked: "0.5 min" gives 30000, and
    // "0.9996 s" gives 1000 and just passes the lower one.
    const double ms = std::round(duration->value * unitMs);
    if (ms < 1000)
        return QStringLiteral("a duration is at least 1 s");
    if (ms > double(kLongestAlertDurationMs))
        return QStringLiteral("a duration is at most 31 days");
    rule.durationMs = qint64(ms);
    return std::nullopt;
}

// Once a form matches, its errors are final and the later forms are not tried. The today form has
// to come before the level form: "total today above 8 for 1 h" would otherwise match the latter
// with "total today" as its circuit, and the message would be about an unknown name instead of the
// amount.
Failure readCondition(const QString& condition, const CircuitNames& names, AlertRule& rule)
{
    // The circuit group is lazy and ends at the first keyword that lets the form match, so a
    // circuit name that itself contains " above " is split inside the name. For a plain "no data
    // for 5 min" the group stays empty, which readCircuit() takes as the whole line.
    static const QRegularExpression noData(QStringLiteral("^(?:(.+?)\\s+)?no\\s+data\\s+for\\s+(.+)$"), kAnyCase);
    static const QRegularExpression today(QStringLiteral("^(.+?)\\s+today\\s+above\\s+(.+)$"), kAnyCase);
    static const QRegularExpression level(QStringLiteral("^(.+?)\\s+(above|below)\\s+(.+?)\\s+for\\s+(.+)$"), kAnyCase);

    if (const auto match = noData.match(condition); match.hasMatch()) {
        rule.kind = AlertKind::NoData;
        if (const Failure failure = readCircuit(match.captured(1), names, true, rule))
            return failure;
        return readDuration(match.captured(2), rule);
    }
    if (const auto match = today.match(condition); match.hasMatch()) {
        rule.kind = AlertKind::TodayAbove;
        if (const Failure failure = readCircuit(match.captured(1), names, false, rule))
            return failure;
        const auto amount = quantityOf(match.captured(2), {QString(), QStringLiteral("kwh"), QStringLiteral("wh")});
        if (!amount)
            return QStringLiteral("expected an energy in kWh or a cost (a bare number) after \"today above\"");
        // The unit decides the measure: "3.50" is a cost of 3.5, "8 kWh" an energy of 8, and "500
        // Wh" an energy stored as 0.5.
        rule.measure = amount->unit.isEmpty() ? AlertMeasure::Cost : AlertMeasure::Energy;
        rule.limit = amount->unit == QLatin1String("wh") ? amount->value / 1000 : amount->value;
        return std::nullopt;
    }
    if (const auto match = level.match(condition); match.hasMatch()) {
        rule.kind = match.captured(2).toLower() == QLatin1String("above") ? AlertKind::Above : AlertKind::Below;
        if (const Failure failure = readCircuit(match.captured(1), names, false, rule))
            return failure;
        const auto power = quantityOf(match.captured(3), {QStringLiteral("w"), QStringLiteral("kw")});
        if (!power)
            return QStringLiteral("expected a power in W after \"%1\", as \"1500 W\"").arg(match.captured(2).toLower());
        // The limit is kept in W, so "1.5 kW" is stored as 1500.
        rule.limit = power->unit == QLatin1String("kw") ? power->value * 1000 : power->value;
        return readDuration(match.captured(4), rule);
    }
    return QStringLiteral("expected \"CIRCUIT above|below POWER for DURATION\", \"CIRCUIT today above ENERGY|COST\" "
                          "or \"no data for DURATION\"");
}

Failure readName(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("the rule has no name before the colon");
    // size() counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // counts as two.
    if (name.size() > kMaxAlertNameLength)
        return QStringLiteral("the name is longer than %1 characters").arg(kMaxAlertNameLength);
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("the name holds a control character");
    return std::nullopt;
}

} // namespace

std::variant<AlertRules, LineError> parseAlertRules(const QByteArray& text, const CircuitNames& names)
{
    AlertRules rules;
    QStringList ids;
    for (const NumberedLine& line : meaningfulLines(text)) {
        // The text is cut at the first '#' before the colon is looked for, so neither a rule's
        // name nor a circuit name used in a rule can contain one.
        QString content = line.text.section(QLatin1Char('#'), 0, 0).trimmed();
        // trimmed() does not take a byte order mark for white space. Left in, it would join the
        // first rule's name, or make a first line holding only a comment look like a rule without
        // a colon.
        if (line.number == 1 && content.startsWith(QChar(0xFEFF)))
            content = content.mid(1).trimmed();
        if (content.isEmpty())
            continue;
        const int colon = content.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return LineError{line.number, QStringLiteral("expected \"NAME: CONDITION\"")};
        AlertRule rule;
        rule.line = line.number;
        rule.name = content.left(colon).trimmed();
        // The first colon ends the name; later ones belong to the condition. simplified() turns
        // tabs and runs of spaces in the condition into single spaces, while a tab inside the name
        // stays and is refused by readName().
        rule.condition = content.mid(colon + 1).simplified();
        if (const Failure failure = readName(rule.name))
            return LineError{line.number, *failure};
        // Names are compared exactly, so "Kettle" and "kettle" count as two rules.
        for (const AlertRule& earlier : rules)
            if (earlier.name == rule.name)
                return LineError{line.number, QStringLiteral("a rule named \"%1\" is already on line %2").arg(rule.name).arg(earlier.line)};
        if (const Failure failure = readCondition(rule.condition, names, rule))
            return LineError{line.number, *failure};
        // Tested before adding, so the 200th rule still fits and the 201st makes the whole file
        // fail.
        if (rules.size() == kMostAlertRules)
            return LineError{line.number, QStringLiteral("a file holds at most %1 rules").arg(kMostAlertRules)};
        rule.id = uniqueAlertId(rule.name, ids);
        ids << rule.id;
        rules.push_back(std::move(rule));
    }
    return rules;
}

} // namespace corvane
