// The union of logged intervals, however they overlap and in whatever order they come.
#include "report/LoggedTime.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace corvane;

TEST(LoggedTime, OverlapsCountOnce)
{
    using Spans = std::vector<std::pair<double, double>>;
    const struct {
        Spans added;
        double minutes;
    } cases[] = {
        {{}, 0},
        {{{0, 60}, {0, 60}}, 60},                    // two units over the same hour
        {{{0, 30}, {30, 60}}, 60},                   // touching
        {{{10, 20}, {0, 5}, {40, 50}, {4, 45}}, 50}, // out of order, one bridging three
        {{{0, 10}, {20, 30}, {5, 25}}, 30},
        {{{-5, 1}, {-10, -4}, {100, 100}}, 11},      // before the origin; an empty interval
        {{{50, 40}}, 0},                             // backwards: nothing
    };
    for (const auto& c : cases) {
        LoggedTime time;
        for (const auto& [from, to] : c.added)
            time.add(from, to);
        EXPECT_DOUBLE_EQ(time.hours(), c.minutes / 60) << c.minutes;
        for (std::size_t i = 1; i < time.open().size(); ++i)
            EXPECT_LT(time.open()[i - 1].to, time.open()[i].from);
    }
}

TEST(LoggedTime, SettledIntervalsStayCountedAndAreLetGo)
{
    LoggedTime time;
    for (int day = 0; day < 1000; ++day) {
        time.settleBefore(day * 1440.0 - 10);
        time.add(day * 1440.0 - 5, day * 1440.0 + 60); // each day's first hour, joined from before midnight
        time.add(day * 1440.0 + 30, day * 1440.0 + 90);
    }
    EXPECT_DOUBLE_EQ(time.hours(), 1000 * 95 / 60.0);
    EXPECT_EQ(time.open().size(), 1u);
}
