// The logger's event lines, in-process with a scripted line and a clock the test moves.
#include "support/ManualTimers.h"
#include "support/TestFolder.h"

#include "core/Clock.h"
#include "core/CorvaneModule.h"
#include "device/PacketEncoder.h"
#include "device/ScriptedSerialLink.h"
#include "live/LineKeeper.h"
#include "live/LineWatch.h"
#include "live/Weekday.h"
#include "logger/HeadlessLogger.h"
#include "settings/Startup.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

TEST(HeadlessLogger, SaysOnceWhenTheLineHasBeenSilentAndStampsEachLineWithTheClock)
{
    TestFolder folder;
    ScriptedSerialLink link;
    ManualClock clock(QDateTime(QDate(2007, 12, 18), QTime(14, 5, 33)));
    ManualTimers timers(&clock); // the minutes pass as the test says, not on the wall clock
    CorvaneModule module;
    prepareErrorTexts(module);
    module.DayNames = standardDayNames();
    QStringList lines;
    HeadlessLogger logger(module, link, clock, [&](const QString& line) { lines << line; }, timers);
    logger.start();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("12-18-2007 14:05:33 Logging COM1 ("))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QLatin1String(" at 2400 baud"))) << lines[0].toStdString();

    timers.advanceMs(119'000);
    EXPECT_EQ(lines.size(), 1);
    timers.advanceMs(1'000);
    ASSERT_EQ(lines.size(), 2);
    const QString said = silentText(linePortLabel(1, link.deviceName()), 2, 2400);
    EXPECT_EQ(lines[1].toStdString(), (QStringLiteral("12-18-2007 14:07:33 ") + said).toStdString());
    timers.advanceMs(600'000);
    EXPECT_EQ(lines.size(), 2) << "one line for one silence";

    // Data again, then a second silence: a second line.
    link.deliver(encodeReadingPacket(2, 500000, 1000));
    timers.advanceMs(1'000); // the routine's next pass reads it off the line
    ASSERT_EQ(link.waiting(), 0);
    timers.advanceMs(119'000);
    EXPECT_EQ(lines.size(), 2) << "the silence counts from the packet";
    timers.advanceMs(1'000);
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[2].contains(QLatin1String("No data from"))) << lines[2].toStdString();
}
