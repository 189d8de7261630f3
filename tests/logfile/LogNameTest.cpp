/*
 * Checks how a date text becomes a log's file name and which names are refused, on strings alone.
 */
#include "logfile/LogName.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(LogName, TheDateTextIsTakenAsGiven)
{
    EXPECT_EQ(logNameOfDate(QStringLiteral("12-01-2007")), QStringLiteral("Mains12-01-2007.txt"));
    EXPECT_EQ(logNameOfDate(QStringLiteral("3-9-2008")), QStringLiteral("Mains3-9-2008.txt"));
    EXPECT_EQ(logNameOfDate(QString()), QStringLiteral("Mains.txt"));
}

TEST(LogName, NamesThatCannotBeAFileOfTheWorkingFolder)
{
    // Only the characters matter, not whether the date makes sense: 03-0-1-8 passes, as do spaces
    // and single dots.
    for (const char* usable : {"Mains12-01-2007.txt", "Mains3-9-2008.txt", "Mains03-0-1-8.txt", "Mains 1.2.txt"})
        EXPECT_TRUE(isUsableLogName(QString::fromLatin1(usable))) << usable;
    for (const char* unusable : {"Mains12/01/2007.txt", "Mains12\\01\\2007.txt", "Mains../x.txt", "Mains1:2.txt",
                                 "Mains<1>.txt", "Mains\"1\".txt", "Mains1|2.txt", "Mains?.txt", "Mains*.txt", ""})
        EXPECT_FALSE(isUsableLogName(QString::fromLatin1(unusable))) << unusable;
    EXPECT_FALSE(isUsableLogName(QStringLiteral("Mains12-01\t2007.txt")));
    // The escape ends after three octal digits, so 2007 stays text; the explicit length carries
    // the name past the NUL.
    EXPECT_FALSE(isUsableLogName(QString::fromLatin1("Mains12-01\0002007.txt", 20)));
}
