/*
 * Checks the weekday names worked out from a date text against QDate's calendar, against fixed
 * examples and for texts that hold no valid month. dayNameOf picks from the list of names it is
 * given, while FindDayName reads the clock and stores its result in the module.
 */
#include "live/Weekday.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace corvane;

namespace {

// The names start with Sunday, so 7 % 7 = 0 picks it and Monday stays 1.
QString trueDayName(const QDate& date)
{
    // QDate counts Monday as 1 and Sunday as 7.
    return standardDayNames()[std::size_t(date.dayOfWeek() % 7)];
}

} // namespace

TEST(Weekday, EveryDayOfTheCenturyGivesItsTrueWeekday)
{
    const auto names = standardDayNames();
    int checked = 0;
    for (QDate d(2000, 1, 1); d <= QDate(2099, 12, 31); d = d.addDays(1)) {
        const QString text = dateText(QDateTime(d, QTime(12, 0)));
        ASSERT_EQ(dayNameOf(text, names), trueDayName(d)) << text.toStdString();
        ++checked;
    }
    // 100 x 365 days plus 25 leap days, 2000 to 2096; proves that the loop really ran.
    EXPECT_EQ(checked, 36525);
}

TEST(Weekday, WorkedExamples)
{
    const auto names = standardDayNames();
    const struct {
        const char* date;
        const char* day;
    } cases[] = {
        {"12-18-2007", "Tue"}, {"01-01-2008", "Tue"}, {"02-01-2007", "Thu"},
        {"02-29-2008", "Fri"}, {"01-01-2000", "Sat"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dayNameOf(QString::fromLatin1(c.date), names), QString::fromLatin1(c.day)) << c.date;
}

TEST(Weekday, OnlyTheYearWithinTheCenturyCounts)
{
    const auto names = standardDayNames();
    EXPECT_EQ(dayNameOf(QStringLiteral("12-18-1907"), names), dayNameOf(QStringLiteral("12-18-2007"), names));
    // The year 2100 is taken as 00, so the answer is Wednesday, as in 2000, and not the true
    // Monday.
    EXPECT_EQ(dayNameOf(QStringLiteral("03-01-2100"), names), trueDayName(QDate(2000, 3, 1)));
}

TEST(Weekday, UsesTheModulesOwnDayNames)
{
    CorvaneModule module;
    // Own names must also start with Sunday: Tuesday is index 2, "Di".
    module.DayNames = {QStringLiteral("So"), QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"),
                       QStringLiteral("Do"), QStringLiteral("Fr"), QStringLiteral("Sa")};
    ManualClock clock(QDateTime(QDate(2007, 12, 18), QTime(0, 0, 30)));
    FindDayName(module, clock);
    EXPECT_EQ(module.DayName, QStringLiteral("Di"));
    clock.set(QDateTime(QDate(2007, 12, 22), QTime(23, 59, 59)));
    FindDayName(module, clock);
    EXPECT_EQ(module.DayName, QStringLiteral("Sa"));
}

TEST(Weekday, AMonthOutsideTheYearNamesNoDay)
{
    const auto names = standardDayNames();
    // Neither 13 nor a month that isn't a number gives a name; the result is empty, with no error
    // thrown.
    EXPECT_TRUE(dayNameOf(QStringLiteral("13-01-2007"), names).isEmpty());
    EXPECT_TRUE(dayNameOf(QStringLiteral("xx-01-2007"), names).isEmpty());
    EXPECT_FALSE(dayNameOf(QStringLiteral("01--9-2007"), names).isEmpty()); // negative day still names one
}
