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
        if (nameInHand == logNameOfDate(toText))
            return std::nullopt;
        break;
    case DateMode::Since:
        if (nameInHand == logNameOfDate(today))
            return std::nullopt;
        break;
    }

    // The date is read back by fixed positions of "MainsMM-DD-YYYY.txt", whatever the name holds.
    const QStringView name(nameInHand);
    double month = leadingNumber(name.mid(5, 2));
    double day = leadingNumber(name.mid(8, 2));
    double year = leadingNumber(name.mid(11, 4));
    const double currentYear = leadingNumber(QStringView(today).right(4));

    day += 1;
    if (day > 31) {
        day = 1;
        month += 1;
        if (month > 12) {
            month = 1;
            year += 1;
            if (year > currentYear)
                return std::nullopt;
        }
    }
    return logNameOfDate(padded(month) + QLatin1Char('-') + padded(day) + QLatin1Char('-') + numberText(year));
}

} // namespace corvane
