// The routine's and the line keeper's timers under a test's hand: time is moved on, not
// waited for, so retries, ticks and a two-minute silence take no time at all.
#include "RecordingLiveView.h"
#include "support/ManualTimers.h"
#include "support/TestFolder.h"

#include "core/Clock.h"
#include "core/CorvaneModule.h"
#include "device/ScriptedSerialLink.h"
#include "live/Acquisition.h"
#include "live/LineKeeper.h"
#include "live/Weekday.h"

#include <gtest/gtest.h>

using namespace corvane;
using corvane::test::ManualTimers;
using corvane::test::RecordingLiveView;
using corvane::test::TestFolder;

namespace {

// The order of the members matters: timers point at the clock, the view refers to the module, and
// the acquisition refers to the five before it, so each must be built before what uses it and
// destroyed after.
class TimedByTheTest : public ::testing::Test {
protected:
    // The date line needs the day names; they give the "Tue" the tests expect.
    TimedByTheTest() { module.DayNames = standardDayNames(); }

    TestFolder folder;
    CorvaneModule module;
    ManualClock clock{QDateTime(QDate(2007, 12, 18), QTime(14, 5, 33))};
    // Sharing the clock means advanceMs moves the time of day along with the timers.
    ManualTimers timers{&clock};
    ScriptedSerialLink link;
    RecordingLiveView view{module};
    Acquisition acquisition{module, link, clock, view, timers};
};

} // namespace

TEST_F(TimedByTheTest, RetriesComeAtTheirIntervalAndRunOut)
{
    const AcquisitionTiming& timing = acquisition.timing();
    // More failures than retryTries, so the port never opens during the test.
    link.failNextOpens(1000, RuntimeError(68, QStringLiteral("Device unavailable: /dev/ttyS0")));
    acquisition.start();
    EXPECT_EQ(acquisition.phase(), Acquisition::Phase::Retrying);
    EXPECT_EQ(link.failedOpens(), 1);

    timers.advanceMs(timing.retryIntervalMs - 1);
    EXPECT_EQ(link.failedOpens(), 1) << "not before its interval";
    timers.advanceMs(1);
    EXPECT_EQ(link.failedOpens(), 2);

    // Far more time than the tries need. The count stops at retryTries, which includes the first
    // open made by start.
    timers.advanceMs(100 * timing.retryIntervalMs);
    EXPECT_EQ(link.failedOpens(), timing.retryTries);
    EXPECT_EQ(acquisition.phase(), Acquisition::Phase::EndedAfterError);
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0].number, 68);
    EXPECT_EQ(timers.activeTimers(), 0) << "nothing is left to fire after the report";
}

TEST_F(TimedByTheTest, TheTickFollowsTheClockWithNoData)
{
    acquisition.start();
    ASSERT_EQ(acquisition.phase(), Acquisition::Phase::Polling);
    // Moving on by nothing still fires what is already due, here the first tick.
    timers.advanceMs(0);
    EXPECT_EQ(view.caption("Label10").toStdString(), "Tue 12-18-2007 14:05:33");

    timers.advanceMs(90 * 1000); // a minute and a half of ticks
    EXPECT_EQ(view.caption("Label10").toStdString(), "Tue 12-18-2007 14:07:03");
    // 14 x 60 + 7 = 847.
    EXPECT_EQ(view.caption("Label9").toStdString(), "Minutes 847");

    acquisition.stop();
    EXPECT_EQ(timers.activeTimers(), 0) << "a stopped routine keeps no timer going";
}

TEST_F(TimedByTheTest, TheKeeperWarnsOfTwoMinutesWithoutAPacket)
{
    LineKeeper keeper(module, link, clock, acquisition, view, timers);
    // Also starts the acquisition, which the test doesn't do itself.
    keeper.start();
    ASSERT_EQ(acquisition.phase(), Acquisition::Phase::Polling);
    timers.advanceMs(119 * 1000);
    // Checks just the beginning of the text, since another message would be no fault at this
    // point.
    EXPECT_FALSE(keeper.stripText().startsWith("No data")) << keeper.stripText().toStdString();
    timers.advanceMs(1000);
    EXPECT_TRUE(keeper.stripText().startsWith("No data from COM1")) << keeper.stripText().toStdString();
    EXPECT_TRUE(keeper.stripText().contains("for 2 minutes")) << keeper.stripText().toStdString();

    keeper.stop();
    acquisition.stop();
    EXPECT_TRUE(keeper.stripText().isEmpty());
}
