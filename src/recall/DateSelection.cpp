#include "recall/DateSelection.h"

#include "core/NumberText.h"
#include "logfile/LogName.h"

namespace corvane {

namespace {

// Day and month get a zero in front below ten; the year is written as it is.
QString padded(double value)
{
    const QString text = numberText(value);
    return value < 10 ? QLatin1Char('0') + text : text;
}

// One day on in the stepping's calendar, where every month has 31 days; false for a step past
// the current year, which ends the stepping.
template <typename Number>
bool stepOneDay(Number& month, Number& day, Number& year, Number currentYear)
{
    day += 1;
    if (day > 31) {
        day = 1;
        month += 1;
        if (month > 12) {
            month = 1;
            year += 1;
            if (year > currentYear)
                return false;
        }
    }
    return true;
}

// The next name of a name written as the writer writes it, "MainsMM-DD-YYYY.txt" with every
// field in digits, without reading the numbers as text: the fields are whole numbers, so the
// arithmetic below gives what the general stepping gives, and most passes step only such
// names. Nothing when the name is of another form.
std::optional<std::optional<QString>> nextOfWrittenName(QStringView name, QStringView today)
{
    if (name.size() != 19 || !name.startsWith(u"Mains") || name[7] != u'-' || name[10] != u'-'
        || !name.endsWith(u".txt"))
        return std::nullopt;
    int month = asciiDigitsAt(name, 5, 2);
    int day = asciiDigitsAt(name, 8, 2);
    int year = asciiDigitsAt(name, 11, 4);
    const int currentYear = today.size() >= 4 ? asciiDigitsAt(today, today.size() - 4, 4) : -1;
    if (month < 0 || day < 0 || year < 0 || currentYear < 0)
        return std::nullopt;
    if (!stepOneDay(month, day, year, currentYear))
        return std::optional<QString>();
    // Day and month with a zero in front below ten (both stay below 100), the year as it is.
    QString next = QStringLiteral("Mains00-00-");
    next[5] = QChar(u'0' + month / 10);
    next[6] = QChar(u'0' + month % 10);
    next[8] = QChar(u'0' + day / 10);
    next[9] = QChar(u'0' + day % 10);
    next += QString::number(year);
    next += QLatin1String(".txt");
    return std::optional<QString>(std::move(next));
}

// nameInHand == logNameOfDate(dateText), without making that name.
bool isLogNameOf(QStringView nameInHand, QStringView dateText)
{
    return nameInHand.size() == dateText.size() + 9 && nameInHand.startsWith(u"Mains") && nameInHand.endsWith(u".txt")
        && nameInHand.mid(5, dateText.size()) == dateText;
}

} // namespace

QString firstDateText(DateMode mode, const QString& today, const DateBoxes& boxes)
{
    switch (mode) {
    case DateMode::FromTo:
        return boxes.from;
    case DateMode::Since:
        return boxes.since;
    case DateMode::SelectedDate:
        return boxes.selected;
    case DateMode::CurrentDate:
        break;
    }
    return today;
}

QString firstFileName(DateMode mode, const QString& today, const DateBoxes& boxes)
{
    return logNameOfDate(firstDateText(mode, today, boxes));
}

std::optional<QString> nextFileName(DateMode mode, const QString& nameInHand, const QString& today,
                                    const QString& toText)
{
    switch (mode) {
    case DateMode::CurrentDate:
    case DateMode::SelectedDate:
        return std::nullopt;
    case DateMode::FromTo:
        if (isLogNameOf(nameInHand, toText))
            return std::nullopt;
        break;
    case DateMode::Since:
        if (isLogNameOf(nameInHand, today))
            return std::nullopt;
        break;
    }

    if (auto next = nextOfWrittenName(nameInHand, today))
        return *next;
    return nameAfter(nameInHand, today);
}

std::optional<QString> nameAfter(const QString& nameInHand, const QString& today)
{
    // The date is read back by fixed positions of "MainsMM-DD-YYYY.txt", whatever the name holds.
    const QStringView name(nameInHand);
    double month = leadingNumber(name.mid(5, 2));
    double day = leadingNumber(name.mid(8, 2));
    double year = leadingNumber(name.mid(11, 4));
    const double currentYear = leadingNumber(QStringView(today).right(4));

    if (!stepOneDay(month, day, year, currentYear))
        return std::nullopt;
    return logNameOfDate(padded(month) + QLatin1Char('-') + padded(day) + QLatin1Char('-') + numberText(year));
}

} // namespace corvane
