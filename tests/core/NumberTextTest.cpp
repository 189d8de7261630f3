/*
 * Checks number formatting, number parsing and rounding against exact results. The inputs lean on
 * edge cases, such as signs without digits, ties and values too large for a double, and the table
 * loops print the failing input with a mismatch.
 */
#include "core/NumberText.h"

#include <cfloat>
#include <gtest/gtest.h>

using namespace corvane;

TEST(NumberText, WritesTheShortestPlainForm)
{
    const struct { double value; const char* text; } cases[] = {
        {0, "0"}, {-0.0, "0"}, {2400, "2400"}, {-410, "-410"}, {1.23789, "1.23789"},
        {0.1 + 0.2, "0.3"}, // 15 significant digits hide the binary tail
        {0.0919736842105263, "0.0919736842105263"}, {12.5, "12.5"}, {-0.07, "-0.07"},
        {110 * 10.9, "1199"}, {240 * 13.6, "3264"}, {1e14, "100000000000000"},
        {123456789012345678.0, "1.23456789012346E+17"}, {0.000001, "0.000001"},
        {2147483647, "2147483647"}, {1.0 / 3, "0.333333333333333"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberText(c.value).toStdString(), c.text) << c.value;
}

TEST(LeadingNumber, ReadsTheNumberAtTheStartOfAText)
{
    // Reading stops at the first character that cannot continue a plain number, such as a comma, a
    // second point or an exponent letter, so 1e5 gives 1. A sign parted from its digit by a space
    // gives 0.
    const struct { const char* text; double value; } cases[] = {
        {"60", 60}, {"  -12.5kg", -12.5}, {"+7", 7}, {"2400\tBaudrate", 2400}, {"12.50p", 12.5},
        {"1,5", 1}, {"3.4.5", 3.4}, {".5", 0.5}, {"5.", 5}, {"abc", 0}, {"", 0}, {"-", 0}, {".", 0},
        {"- 5", 0}, {"18-2007", 18}, {"00:", 0}, {"09", 9}, {"1e5", 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(leadingNumber(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(LeadingNumber, NeverGivesNaNOrInfinity)
{
    EXPECT_EQ(leadingNumber(QString(400, QLatin1Char('9'))), DBL_MAX);
    EXPECT_EQ(leadingNumber(QStringLiteral("-") + QString(400, QLatin1Char('9'))), -DBL_MAX);
    // This is 1e-401, too small for a double, so it comes out as 0.
    EXPECT_EQ(leadingNumber(QStringLiteral("0.") + QString(400, QLatin1Char('0')) + QStringLiteral("1")), 0);
    EXPECT_EQ(leadingNumber(QStringLiteral("NaN")), 0);
    EXPECT_EQ(leadingNumber(QStringLiteral("inf")), 0);
}

TEST(Rounding, CutDivisionAndHalfToEven)
{
    // cut goes to the next lower whole number, so -6.09756 gives -7, while intDiv drops the
    // fraction towards zero, so -3.5 gives -3.
    EXPECT_EQ(cut(-0.0609756 * 100), -7);
    EXPECT_EQ(cut(12.27), 12);
    EXPECT_EQ(intDiv(-7, 2), -3);
    EXPECT_EQ(intDiv(7, -2), -3);
    EXPECT_EQ(intDiv(123456, 1000), 123);
    const struct { double value, rounded; } cases[] = {
        {2.5, 2}, {1.5, 2}, {0.5, 0}, {-0.5, 0}, {-1.5, -2}, {100.5, 100}, {100.50001, 101}, {-2.4, -2}, {7, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfEven(c.value), c.rounded) << c.value;
}
