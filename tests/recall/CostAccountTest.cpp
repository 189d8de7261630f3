#include "recall/CostAccount.h"
#include "recall/RecordEnergy.h"

#include "QStringPrinting.h"
#include "RecordCost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace corvane;
using corvane::test::recordCost;

namespace {

// An account that prices each record as the recall pass does, at the module's voltage.
class PricingAccount : public CostAccount {
public:
    explicit PricingAccount(CorvaneModule& module) : CostAccount(module), m_module(module) {}
    void addRecord(int unit, double v, double m, double p, double kwHrCost)
    {
        if (const auto value = m_energy.record(v, m, p, m_module.VoltsRms, kwHrCost))
            addCost(unit, value->cost);
    }

private:
    CorvaneModule& m_module;
    RecordEnergy m_energy;
};

} // namespace

TEST(CostAccount, MoneyTextIsCutToTwoDecimals)
{
    const struct {
        double amount;
        const char* text;
    } cases[] = {
        {0.05, "0.05"}, {0.5, "0.50"},   {1.296, "1.29"}, {12.3, "12.30"}, {0, "0.00"},
        {0.29, "0.28"}, // 100 x 0.29 is just below 29 in double precision
        {1234.5, "1234.50"}, {0.009, "0.00"}, {-1.296, "-1.29"}, {-0.05, "-0.05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(moneyText(c.amount), QString::fromLatin1(c.text)) << c.amount;
}

TEST(CostAccount, OneRecordAtSixInTheMorning)
{
    CorvaneModule module;
    PricingAccount account(module);
    account.clear();
    account.addRecord(3, 550, 6 * 60, 0, 12); // 7.5 A, 1800 W, 6 h, 10.8 kW/Hr at 0.12
    EXPECT_NEAR(module.UnitCost[3], 1.296, 1e-12);
    EXPECT_EQ(account.total(), module.UnitCost[3]);
    EXPECT_EQ(account.legendCaption(3, QStringLiteral("£")), QStringLiteral("3 £1.29"));
    EXPECT_EQ(account.totalCaption(QStringLiteral("£")), QStringLiteral("£1.29"));
}

TEST(CostAccount, AnHourOfMinuteRecordsAtFullScale)
{
    CorvaneModule module;
    PricingAccount account(module);
    account.clear();
    double previous = 0;
    for (int m = 1; m <= 60; ++m) {
        account.addRecord(1, 1100, m, previous, 10);
        previous = m;
    }
    EXPECT_NEAR(module.UnitCost[1], 0.36, 1e-12); // 15 A at 240 V for an hour, at 0.10
    account.total();
    EXPECT_EQ(account.totalCaption(QStringLiteral("$")), QStringLiteral("$0.36"));
}

TEST(CostAccount, AmpsKeepWholeMilliampsOnly)
{
    // v 1 is 13.63 mA, counted as 13: one hour at 240 V and 100 per kW/Hr.
    EXPECT_NEAR(*recordCost(1, 60, 0, 240, 100), 0.013 * 240 / 1000, 1e-15);
    EXPECT_NEAR(*recordCost(1100, 60, 0, 240, 100), 15.0 * 240 / 1000, 1e-15);
}

TEST(CostAccount, At110VoltsEveryCostShrinksInProportion)
{
    for (double v : {1.0, 550.0, 1099.0}) {
        const double at240 = *recordCost(v, 600, 120, 240, 7);
        const double at110 = *recordCost(v, 600, 120, 110, 7);
        EXPECT_NEAR(at110 / at240, 110.0 / 240.0, 1e-12) << v;
    }
}

TEST(CostAccount, ARecordBeforeThePreviousAddsNothing)
{
    EXPECT_FALSE(recordCost(550, 100, 200, 240, 12).has_value());
    EXPECT_EQ(*recordCost(550, 200, 200, 240, 12), 0);

    CorvaneModule module;
    PricingAccount account(module);
    account.clear();
    account.addRecord(2, 550, 100, 200, 12);
    EXPECT_EQ(module.UnitCost[2], 0);
}

TEST(CostAccount, OnlyUnitsWithACostShowOne)
{
    CorvaneModule module;
    module.UnitCost.fill(5); // what an earlier pass left, entry 16 included
    PricingAccount account(module);
    account.clear();
    EXPECT_EQ(module.UnitCost[16], 5) << "entry 16 is not cleared";
    account.addRecord(7, 550, 60, 0, 0); // a cost box of letters reads 0
    account.addRecord(4, 550, 60, 0, 100);
    EXPECT_EQ(account.total(), module.UnitCost[4]) << "entry 16 stays out of the total";
    EXPECT_FALSE(account.legendCaption(7, QStringLiteral("£")));
    EXPECT_FALSE(account.legendCaption(1, QStringLiteral("£")));
    EXPECT_EQ(account.legendCaption(4, QStringLiteral("£")), QStringLiteral("4 £1.80"));

    account.clear();
    account.total();
    EXPECT_EQ(account.totalCaption(QStringLiteral("£")), QStringLiteral("£0.00"));
}

TEST(CostAccount, TheAccountPricesEveryRecordExactlyAsTheRuleDoes)
{
    // The account remembers values between records; its sums must match the rule's to the bit.
    std::mt19937 random(5300);
    CorvaneModule module;
    PricingAccount account(module);
    account.clear();
    std::array<double, kTableSize> expected{};
    for (int i = 0; i < 20000; ++i) {
        const int unit = 1 + int(random() % 15);
        const double v = (i % 3 == 0) ? double(random() % 1101) : std::ldexp(double(random()), -20) - 100;
        const double p = double(random() % 1440);
        const double m = (i % 5 == 0) ? p - 3 : p + double(random() % 30) + ((i % 7 == 0) ? 0.5 : 0);
        const double kwHrCost = (i % 1000 < 500) ? 12 : 7.25;
        module.VoltsRms = (i % 4000 < 2000) ? 240 : 110;
        account.addRecord(unit, v, m, p, kwHrCost);
        if (const auto cost = recordCost(v, m, p, module.VoltsRms, kwHrCost))
            expected[std::size_t(unit)] += *cost;
    }
    for (int u = 1; u <= 15; ++u)
        EXPECT_EQ(module.UnitCost[std::size_t(u)], expected[std::size_t(u)]) << u;
}
