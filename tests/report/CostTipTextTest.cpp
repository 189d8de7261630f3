// The cost legend's tooltips: what the window counts beside what the logging covered.
#include "ReportLogs.h"
#include "recall/QStringPrinting.h"

#include "report/CostTipText.h"
#include "report/EnergyReport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace corvane;
using namespace corvane::test;

TEST(CostTipText, DurationsInWholeMinutes)
{
    const struct {
        double hours;
        const char* text;
    } cases[] = {
        {0, "0 min"},
        {8 / 60.0, "8 min"},
        {59.6 / 60, "1 h 0 min"},
        {3 + 26 / 60.0, "3 h 26 min"},
        {71.95, "71 h 57 min"},
        {-1, "0 min"},
        {std::numeric_limits<double>::quiet_NaN(), "0 min"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loggedDurationText(c.hours), QString::fromLatin1(c.text)) << c.hours;
}

TEST(CostTipText, AnEveningsLoggingShowsWhyTheWholeDayIsCharged)
{
    // Logging began at 20:33: the window charges unit 4's first reading from midnight,
    // 20 h 41 min at 65.28 W.
    TestFolder folder;
    const QDate day(2026, 12, 25);
    // One writer serves both units because it keeps its running totals per unit.
    LogWriter w;
    folder.write(logName(day), w.records(day, 4, rawFor(20), minutesFromTo(20 * 60 + 33, 20 * 60 + 41))
                                   + w.records(day, 6, rawFor(20), minutesFromTo(20 * 60 + 37, 20 * 60 + 41)));
    ReportRequest request;
    request.folder = folder.path();
    request.days = {day};
    request.settings.kwHrCost = 30;
    const ReportResult result = energyReport(request);
    ASSERT_EQ(result.whole.size(), 3u) << "two units and the total";

    // Rows come in unit order with the total last, so index 0 is unit 4, 1 is unit 6 and 2 is the
    // total.
    const ReportRow& four = result.whole[0];
    ASSERT_EQ(four.unit, 4);
    // 20 h 41 min at 65.28 W is 1.3502 kWh, which at 30 hundredths costs 0.405; the text cuts this
    // to 0.40 and does not round it up. The eight logged minutes come to 0.0087 kWh, worth less
    // than a penny.
    EXPECT_EQ(unitCostTip(4, QStringLiteral("Fridge"), four.energy, QStringLiteral("£")),
              QStringLiteral("Fridge\n"
                             "Shown: 1.350 kWh, £0.40, each day's first reading counted from midnight\n"
                             "Logged: 0.009 kWh over 8 min, £0.00 at the same price"));
    // An empty name falls back to the unit's number.
    EXPECT_TRUE(unitCostTip(6, QString(), result.whole[1].energy, QStringLiteral("$")).startsWith(QStringLiteral("Unit 6\nShown: ")));
    // Energies add up but hours do not: unit 4's 8 minutes and unit 6's 4 give 0.013 kWh, while
    // the time stays at 8 minutes because 20:37 to 20:41 lies inside 20:33 to 20:41.
    EXPECT_EQ(totalCostTip(result.whole[2].energy, QStringLiteral("£")),
              QStringLiteral("All circuits\n"
                             "Shown: 2.700 kWh, £0.81, each day's first reading counted from midnight\n"
                             "Logged: 0.013 kWh over 8 min, £0.00 at the same price"))
        << "eight minutes, the two units' logging overlapping";
}

TEST(CostTipText, FiguresThatCannotBeWrittenAreNotShown)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // 1e307 is finite, but a hundred times it is past the largest double, so it is expected to
    // fail as money only.
    const double tooLarge[] = {inf, -inf, std::numeric_limits<double>::quiet_NaN(), 1e307};
    for (const double x : tooLarge) {
        // Each figure in turn, the others ordinary: energies as numbers, costs as money.
        for (int figure = 0; figure < 5; ++figure) {
            // Built anew for each figure, so one bad value among ordinary ones has to be enough to
            // change the tip.
            UnitEnergy e{true, 1, 0.5, 1, 2, 0.5};
            // The two costs must stay first: the check below takes index 2 and up as energies and
            // durations.
            double* figures[] = {&e.cost, &e.tariffCost, &e.kwHours, &e.loggedKwHours, &e.loggedHours};
            if (figure >= 2 && x == 1e307)
                continue; // a finite energy or duration is written, however large
            *figures[figure] = x;
            // One unusable figure replaces both the shown and the logged line, not just its own
            // part.
            EXPECT_EQ(unitCostTip(3, QStringLiteral("Oven"), e, QStringLiteral("£")),
                      QStringLiteral("Oven\nFigures too large to show"))
                << x << " as figure " << figure;
            EXPECT_EQ(totalCostTip(e, QStringLiteral("£")), QStringLiteral("All circuits\nFigures too large to show"));
        }
    }
}
