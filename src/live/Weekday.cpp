#include "live/Weekday.h"

#include "core/NumberText.h"

#include <cstdint>

namespace corvane {

namespace {

constexpr std::array<int, 13> kMonthKeys = {0, 6, 2, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};

// The rule's arithmetic is on whole numbers; a stray fraction in a typed text is rounded first.
std::int64_t wholeNumber(QStringView text) { return std::int64_t(roundHalfEven(leadingNumber(text))); }

} // namespace

std::array<QString, 7> standardDayNames()
{
    return {QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
            QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat")};
}

QString dayNameOf(const QString& dateText, const std::array<QString, 7>& dayNames)
{
    const QStringView text(dateText);
    const std::int64_t year = wholeNumber(text.right(2));
    const std::int64_t day = wholeNumber(text.mid(3, 4));
    const std::int64_t month = wholeNumber(text.left(2));
    if (month < 1 || month > 12)
        return {};
    const std::int64_t leapCorrection = (month <= 2 && year % 4 == 0) ? 1 : 0;
    const std::int64_t sum = intDiv(year, 4) + year + kMonthKeys[std::size_t(month)] + day - leapCorrection;
    const std::int64_t index = ((sum % 7) + 7) % 7; // a negative typed day must not index before Sunday
    return dayNames[std::size_t(index)];
}

void FindDayName(CorvaneModule& module, const Clock& clock)
{
    module.DayName = dayNameOf(dateText(clock.now()), module.DayNames);
}

} // namespace corvane
