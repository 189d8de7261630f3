// A saved picture's file name and title.
#include "recall/QStringPrinting.h"

#include "report/PictureTitle.h"

#include <gtest/gtest.h>

using namespace corvane;

// A range whose last date is left out or equals the first is named as a single day; two different
// dates are joined by an underscore.
TEST(PictureTitle, FileNamedAfterTheWholeRange)
{
    EXPECT_EQ(pictureFileName(QStringLiteral("12-18-2007")), QStringLiteral("Corvane-12-18-2007.png"));
    EXPECT_EQ(pictureFileName(QStringLiteral("12-18-2007"), QStringLiteral("12-18-2007")), QStringLiteral("Corvane-12-18-2007.png"));
    EXPECT_EQ(pictureFileName(QStringLiteral("11-16-2026"), QStringLiteral("12-25-2026")),
              QStringLiteral("Corvane-11-16-2026_12-25-2026.png"));
}

TEST(PictureTitle, DatesUnitsAndTheLegendsNames)
{
    // Only unit 3 has a name, so unit 7 shows what the legend does without one.
    CircuitNames names;
    names.names[3] = QStringLiteral("Kitchen");
    std::array<bool, 16> all;
    // The array starts with indeterminate values, unlike the two below that are zeroed by their
    // braces.
    all.fill(true);
    std::array<bool, 16> some{};
    some[3] = some[7] = some[12] = true;
    std::array<bool, 16> one{};
    one[3] = true;
    const struct {
        const char* first;
        const char* last;
        std::array<bool, 16> ticked;
        const char* heading;
    } cases[] = {
        {"11-16-2026", "12-25-2026", all, "11-16-2026 to 12-25-2026, all units"},
        {"12-18-2007", "12-18-2007", some, "12-18-2007, units 3, 7 and 12"},
        {"12-18-2007", "", one, "12-18-2007, unit 3"},
        {"12-18-2007", "", std::array<bool, 16>{}, "12-18-2007, no units"},
    };
    // The legend's units are left empty here, as the heading depends on the ticked units alone.
    for (const auto& c : cases)
        EXPECT_EQ(pictureTitle(QString::fromLatin1(c.first), QString::fromLatin1(c.last), c.ticked, {}, names).heading,
                  QString::fromLatin1(c.heading));

    // The legend follows the list of units passed in, not the ticks: unit 12 is ticked but gets no
    // entry.
    const PictureTitle title = pictureTitle(QStringLiteral("12-18-2007"), QString(), some, {3, 7}, names);
    ASSERT_EQ(title.legend.size(), 2u);
    EXPECT_EQ(title.legend[0].unit, 3);
    EXPECT_EQ(title.legend[0].text, QStringLiteral("3 Kitchen"));
    EXPECT_EQ(title.legend[1].text, QStringLiteral("7"));
}
