/*
 * Feeds made-up readings and clock times to AlertEvaluator and compares the events it returns,
 * mostly as short texts. Time enters only as arguments: take() brings a reading with its arrival,
 * tick() moves the clock, replaceRules() swaps the rules at a given moment, and nextDeadline()
 * tells when a tick is next due. So hours of records run without waiting. The first test replays a
 * table of streams; the others call the evaluator step by step, and each step builds on the state
 * left by the one before.
 */
#include "AlertStreams.h"

#include <functional>

using namespace corvane;
using namespace corvane::test;

namespace {

// Lets rules name a circuit by its label: "Freezer below 40 W" watches circuit 2 and "Kettle above
// 1500 W" circuit 3.
CircuitNames someNames()
{
    CircuitNames names;
    names.names[2] = QStringLiteral("Freezer");
    names.names[3] = QStringLiteral("Kettle");
    return names;
}

// Prices are pence per kWh, 10 until 07:00 and 50 after. parse() returns a variant, and std::get
// throws if it holds something other than a Tariff, so a mistake in this text fails the test at
// once.
std::optional<Tariff> nightAndDay()
{
    auto parsed = Tariff::parse("from 01-01-2025\n00:00-07:00 10\n07:00-00:00 50\n");
    return std::get<Tariff>(std::move(parsed));
}

struct StreamCase {
    const char* title;
    const char* rules;
    // Called in the test's loop, so each stream is built only when its case comes up.
    std::function<std::vector<AlertReading>()> stream;
    // One text per event, in order: time, change, rule id. Events of the following day have their
    // date in front, as in "02-11 00:00:00".
    QStringList expected;
};

} // namespace

// Rules against record streams, replayed on the records' own times: which alerts fire and
// clear, and when.
TEST(AlertEvaluator, RulesAgainstRecordStreams)
{
    // Expected times follow from the streams' steps. From 14:06:00 to 14:16:01 is a second over
    // ten minutes, so the 15 min count starts anew and ends at 14:31:01; a gap to 14:15:00 is nine
    // minutes, and the run begun at 14:00:00 fires on that very reading. An alert whose readings
    // stop at 14:12:00 clears at 14:22:00, not when the next one comes at 14:40:00. Sums and
    // budgets are judged at readings, so an event bears the time of the first reading past the
    // limit.
    const StreamCase cases[] = {
        {"above for less than D: nothing",
         "Kettle left on: 3 above 1500 W for 10 min",
         [] { return StreamBuilder().steady(3, at("14:00:00"), at("14:09:50"), 10, 2000).steady(3, at("14:10:00"), at("14:20:00"), 10, 100).build(); },
         {}},
        {"above for D: fires at the reading that makes D, clears 5 % back",
         "Kettle left on: 3 above 1500 W for 10 min",
         [] { return StreamBuilder().steady(3, at("14:00:00"), at("14:15:00"), 10, 2000).steady(3, at("14:15:10"), at("14:20:00"), 10, 1000).build(); },
         {"14:10:00 fired kettle_left_on", "14:15:10 cleared kettle_left_on"}},
        {"a reading at the limit breaks the run",
         "Kettle left on: 3 above 1500 W for 10 min",
         [] {
             // The limit itself is not above it: 1500 W at 14:05:10 ends the first run, and ten
             // minutes from 14:05:20 is 14:15:20.
             return StreamBuilder().steady(3, at("14:00:00"), at("14:05:00"), 10, 2000).steady(3, at("14:05:10"), at("14:05:10"), 10, 1500)
                 .steady(3, at("14:05:20"), at("14:16:00"), 10, 2000).build();
         },
         {"14:15:20 fired kettle_left_on"}},
        {"a gap over ten minutes breaks the run",
         "Kettle left on: 3 above 1500 W for 15 min",
         [] { return StreamBuilder().steady(3, at("14:00:00"), at("14:06:00"), 10, 2000).steady(3, at("14:16:01"), at("14:32:00"), 10, 2000).build(); },
         {"14:31:01 fired kettle_left_on"}},
        {"a gap under ten minutes does not",
         "Kettle left on: 3 above 1500 W for 15 min",
         [] { return StreamBuilder().steady(3, at("14:00:00"), at("14:06:00"), 10, 2000).steady(3, at("14:15:00"), at("14:16:00"), 10, 2000).build(); },
         {"14:15:00 fired kettle_left_on"}},
        {"D without readings clears, and a new run starts after",
         "Kettle left on: 3 above 1500 W for 10 min",
         [] { return StreamBuilder().steady(3, at("14:00:00"), at("14:12:00"), 10, 2000).steady(3, at("14:40:00"), at("14:50:00"), 10, 2000).build(); },
         {"14:10:00 fired kettle_left_on", "14:22:00 cleared kettle_left_on", "14:50:00 fired kettle_left_on"}},
        {"hysteresis at the edge: 1426 W holds, 1425 W clears",
         "Kettle left on: 3 above 1500 W for 1 min",
         [] {
             // Clearing needs 5 % below the limit: 1500 x 0.95 = 1425. Readings of 1426 W are
             // under the limit but leave the alert on.
             return StreamBuilder().steady(3, at("14:00:00"), at("14:01:00"), 10, 1600).steady(3, at("14:01:10"), at("14:02:00"), 10, 1426)
                 .steady(3, at("14:02:10"), at("14:02:10"), 10, 1425).build();
         },
         {"14:01:00 fired kettle_left_on", "14:02:10 cleared kettle_left_on"}},
        {"below by name, back at 105 %: 41 W holds, 42 W clears",
         "Freezer stopped: Freezer below 40 W for 2 h",
         [] {
             // The way back is 5 % above the limit: 40 x 1.05 = 42. The run below starts at
             // 10:00:00, so two hours are full at 12:00:00.
             return StreamBuilder().steady(2, at("09:00:00"), at("09:59:00"), 60, 80).steady(2, at("10:00:00"), at("12:30:00"), 60, 20)
                 .steady(2, at("12:31:00"), at("12:39:00"), 60, 41).steady(2, at("12:40:00"), at("12:50:00"), 60, 42).build();
         },
         {"12:00:00 fired freezer_stopped", "12:40:00 cleared freezer_stopped"}},
        {"a rule of one circuit ignores the others",
         "Kettle left on: Kettle above 1500 W for 1 min",
         [] { return StreamBuilder().steady(4, at("14:00:00"), at("14:10:00"), 10, 3000).steady(3, at("14:00:05"), at("14:10:05"), 10, 50).build(); },
         {}},
        {"total power: the latest reading of each circuit summed",
         "Big load: total above 1500 W for 10 min",
         [] {
             // The sum first passes the limit at 14:00:05, when circuit 2 adds its 800 W to make
             // 1600 W. Ten minutes later it fires, and the reading of 0 W at 14:20:05 takes the
             // sum to 800 W, below the 1425 W that clears.
             return StreamBuilder().steady(1, at("14:00:00"), at("14:30:00"), 10, 800).steady(2, at("14:00:05"), at("14:19:55"), 10, 800)
                 .steady(2, at("14:20:05"), at("14:30:05"), 10, 0).build();
         },
         {"14:10:05 fired big_load", "14:20:05 cleared big_load"}},
        {"total power: a circuit that stopped reporting counts nothing after ten minutes",
         "Big load: total above 1500 W for 10 min",
         [] { return StreamBuilder().steady(1, at("14:00:00"), at("14:40:00"), 10, 800).steady(2, at("14:00:05"), at("14:19:55"), 10, 800).build(); },
         {"14:10:05 fired big_load", "14:30:00 cleared big_load"}},
        {"today above in kWh fires once and clears at midnight",
         "Heating budget: 7 today above 12 kWh",
         [] { return StreamBuilder().steady(7, at("00:00:00"), at("23:59:00"), 60, 990).steady(7, at("00:00:00", 1), at("13:00:00", 1), 60, 990).build(); },
         // 12 kWh at 990 W take 12 h 7 min 16 s.
         {"12:08:00 fired heating_budget", "02-11 00:00:00 cleared heating_budget", "02-11 12:08:00 fired heating_budget"}},
        {"total today in kWh sums the circuits of the day",
         "Budget: total today above 8 kWh",
         [] { return StreamBuilder().steady(1, at("00:00:00"), at("06:00:00"), 60, 990).steady(2, at("00:00:30"), at("06:00:30"), 60, 990).build(); },
         // At 04:02:30 the two make 7.986 kWh, at 04:03:00 8.003 kWh.
         {"04:03:00 fired budget"}},
        {"total today's cost at the tariff's prices",
         "Dear day: total today above 3.50",
         [] { return StreamBuilder(nightAndDay()).steady(1, at("00:00:30"), at("09:00:30"), 60, 3000).build(); },
         // 20.975 kWh of night up to 07:00 at 10 pence make 2.10; 1.40 more at 50 pence is
         // 2.805 kWh: 56 min 6 s.
         {"07:56:30 fired dear_day"}},
        {"the flat cost when there is no tariff",
         "Dear day: total today above 3.50",
         [] { return StreamBuilder(std::nullopt, 24).steady(1, at("00:00:30"), at("09:00:30"), 60, 3000).build(); },
         // 14.583 kWh at 24 pence: 4 h 51 min 40 s after the first reading.
         {"04:52:30 fired dear_day"}},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.title);
        // A new evaluator for each case, so no run or active alert carries over to the next.
        AlertEvaluator evaluator(rulesOf(c.rules, someNames()), at("00:00:00"));
        EXPECT_EQ(textsOf(replay(evaluator, c.stream())), c.expected);
    }
}

// The same readings go in twice, once as they would arrive and once as a replay; both must give
// events with the same times.
TEST(AlertEvaluator, ReplayedAndLiveGiveTheSameAlerts)
{
    const auto readings = StreamBuilder().steady(3, at("14:00:00"), at("14:12:00"), 10, 2000).build();
    AlertEvaluator replayed(rulesOf("Kettle left on: 3 above 1500 W for 10 min"), at("14:00:00"));
    AlertEvaluator live(rulesOf("Kettle left on: 3 above 1500 W for 10 min"), at("14:00:00"));
    std::vector<AlertEvent> liveEvents;
    for (const AlertReading& r : readings)
        for (AlertEvent& e : live.take(r, r.time.addMSecs(300))) // arrives a moment after its record
            liveEvents.push_back(e);
    // No reading after 14:12:00: the clock, not a record, ends the alert D later.
    ASSERT_TRUE(live.nextDeadline());
    // Counted from the record's time, 14:12:00 plus ten minutes. Counting from the arrival would
    // make it 300 ms later and fail this comparison.
    EXPECT_EQ(*live.nextDeadline(), at("14:22:00"));
    EXPECT_TRUE(live.tick(at("14:21:59")).empty());
    // The tick comes four seconds late, yet the event bears the deadline's time, 14:22:00.
    for (AlertEvent& e : live.tick(at("14:22:04")))
        liveEvents.push_back(e);
    EXPECT_EQ(textsOf(liveEvents), QStringList({"14:10:00 fired kettle_left_on", "14:22:00 cleared kettle_left_on"}));

    auto events = replay(replayed, readings);
    // This tick is eight minutes late and must still give 14:22:00, or the two lists would differ.
    for (AlertEvent& e : replayed.tick(at("14:30:00")))
        events.push_back(e);
    EXPECT_EQ(textsOf(events), textsOf(liveEvents));
}

// Silence is measured on the clock handed in, and before any reading it counts from the
// evaluator's start at 14:00:00.
TEST(AlertEvaluator, NoDataByTheInjectedClock)
{
    AlertEvaluator evaluator(rulesOf("Quiet line: no data for 5 min\nFridge quiet: 2 no data for 1 min"), at("14:00:00"));
    // The nearest of two deadlines: 14:01:00 for circuit 2 and 14:05:00 for the whole line.
    EXPECT_EQ(*evaluator.nextDeadline(), at("14:01:00"));
    EXPECT_TRUE(evaluator.tick(at("14:00:59")).empty());
    EXPECT_EQ(textsOf(evaluator.tick(at("14:01:00"))), QStringList({"14:01:00 fired fridge_quiet"}));
    // The fridge's alert is on and waits for a reading, so only the line's deadline remains.
    EXPECT_EQ(*evaluator.nextDeadline(), at("14:05:00"));

    // A reading of another circuit keeps the line alive, not the fridge's alert.
    const AlertReading other{5, at("14:03:00"), 100, 0, 0};
    EXPECT_TRUE(evaluator.take(other, at("14:03:00")).empty());
    // The reading at 14:03:00 moved the line's deadline from 14:05:00 to 14:08:00.
    EXPECT_TRUE(evaluator.tick(at("14:07:59")).empty());
    const auto fired = evaluator.tick(at("14:08:00"));
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(eventText(fired[0]), QStringLiteral("14:08:00 fired quiet_line"));
    EXPECT_EQ(alertSentence(fired[0]), QStringLiteral("Alert Quiet line: no reading for 5 min (last at 02-10-2025 14:03:00)"));
    EXPECT_FALSE(evaluator.nextDeadline()); // both on: nothing waits
    EXPECT_EQ(evaluator.active().size(), 2u);

    // The record's own time is from the past; the arrival by the clock clears.
    const auto cleared = evaluator.take({2, at("14:09:50"), 80, 0, 0}, at("14:10:03"));
    // One reading of circuit 2 ends both alerts, and the events come in the order of the rules,
    // not of firing.
    EXPECT_EQ(textsOf(cleared), QStringList({"14:10:03 cleared quiet_line", "14:10:03 cleared fridge_quiet"}));
    // The length is that of the silence, 14:03:00 to 14:10:03, not of the alert, which fired only
    // at 14:08:00.
    EXPECT_EQ(alertSentence(cleared[0]), QStringLiteral("Alert cleared Quiet line: a reading came (after 7 min 3 s)"));
    EXPECT_TRUE(evaluator.active().empty());
}

// A limit on today's use has no duration to wait out, so the first reading above it fires; after
// that only the change of day is due.
TEST(AlertEvaluator, MidnightClearsTodayByTheClock)
{
    AlertEvaluator evaluator(rulesOf("Budget: total today above 8 kWh"), at("00:00:00"));
    // The fourth value is the day's energy in kWh so far; 8.25 is over the limit of 8.
    const auto fired = evaluator.take({1, at("20:00:00"), 500, 8.25, 2.0}, at("20:00:00"));
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(alertSentence(fired[0]), QStringLiteral("Alert Budget: total today above 8 kWh (8.250 kWh)"));
    EXPECT_TRUE(evaluator.take({1, at("21:00:00"), 500, 8.75, 2.2}, at("21:00:00")).empty()); // once a day
    EXPECT_EQ(*evaluator.nextDeadline(), at("00:00:00", 1));
    EXPECT_TRUE(evaluator.tick(at("23:59:59")).empty());
    // The clock alone clears the alert, with no reading of the new day. The event is dated
    // midnight though the tick is a second past it, and its text gives the last energy seen, 8.750
    // kWh, not the 8.250 that fired.
    const auto cleared = evaluator.tick(at("00:00:01", 1));
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(alertJournalLine(cleared[0]),
              QStringLiteral("02-11-2025 00:00:00 Alert cleared Budget: a new day began (8.750 kWh the day before)"));
}

// An unchanged rule keeps its state even when it moves to another place in the list; a changed one
// loses it, though its name stays the same.
TEST(AlertEvaluator, RulesReadAgainKeepTheirStateAndChangedOnesClear)
{
    AlertEvaluator evaluator(rulesOf("Kettle left on: 3 above 1500 W for 1 min\nBudget: total today above 8 kWh"), at("14:00:00"));
    // One minute at 2000 W is about 0.03 kWh, so this fires only the kettle's alert, at 14:01:00.
    replay(evaluator, StreamBuilder().steady(3, at("14:00:00"), at("14:01:00"), 10, 2000).build());
    // 9 kWh sets off the budget, while 2000 W keeps the kettle's alert on.
    evaluator.take({3, at("14:01:10"), 2000, 9, 3}, at("14:01:10"));
    ASSERT_EQ(evaluator.active().size(), 2u);

    const auto events = evaluator.replaceRules(rulesOf("Budget: total today above 10 kWh\n# kettle rule taken out\nKettle left on: 3 above 1500 W for 1 min"), at("14:02:00"));
    // The budget's limit went from 8 to 10 kWh, so its alert clears at the time passed in; 9 kWh
    // is under the new limit and nothing fires in its place.
    EXPECT_EQ(textsOf(events), QStringList({"14:02:00 cleared budget"}));
    ASSERT_EQ(evaluator.active().size(), 1u);
    EXPECT_EQ(evaluator.active()[0].rule.id, QStringLiteral("kettle_left_on"));
    // Still the first firing: a rule started afresh would have lost this time.
    EXPECT_EQ(evaluator.active()[0].since, at("14:01:00"));
}
