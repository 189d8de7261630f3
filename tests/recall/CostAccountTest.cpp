/*
 * Checks how the costs of records add up per unit and how the sums become money text. A record's
 * reading, minute, previous minute, voltage and price pass through an energy step to a cost, which
 * the account adds to the module's UnitCost table; total() sums that table, and the captions are
 * read afterwards. The separate recordCost prices one record on its own and serves as the
 * yardstick. Tests that use an account clear it before adding, and call total() before asking for
 * the total's caption or for writable().
 */
#include "recall/CostAccount.h"
#include "recall/RecordEnergy.h"
#include "recall/RecordTaking.h"
#include "core/NumberText.h"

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
        // Nothing comes back for a record that lies before the previous one, and then no cost is
        // added. The voltage is read from the module at each record, so a change between two
        // records prices the second at the new value.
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
    // The text is cut toward zero, not rounded: 1.296 is 129.6 hundredths, of which 129 remain,
    // and -1.296 gives -1.29 where rounding down would give -1.30.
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
    // Each record covers the minute since the one before, 0.06 kW/Hr or 0.006 in money. The count
    // starts at 1 because a record at minute 0 would have no length.
    for (int m = 1; m <= 60; ++m) {
        account.addRecord(1, 1100, m, previous, 10);
        previous = m;
    }
    EXPECT_NEAR(module.UnitCost[1], 0.36, 1e-12); // 15 A at 240 V for an hour, at 0.10
    account.total();
    // Stricter than the tolerance above: money text is cut, so a sum whose hundredths fell just
    // below 36 would show as 0.35.
    EXPECT_EQ(account.totalCaption(QStringLiteral("$")), QStringLiteral("$0.36"));
}

TEST(CostAccount, AmpsKeepWholeMilliampsOnly)
{
    // v 1 is 13.63 mA, counted as 13: one hour at 240 V and 100 per kW/Hr.
    EXPECT_NEAR(*recordCost(1, 60, 0, 240, 100), 0.013 * 240 / 1000, 1e-15);
    // Full scale is exactly 15000 mA, so the cut to whole milliamps takes nothing away here. At a
    // price of 100 the cost equals the energy in kW/Hr.
    EXPECT_NEAR(*recordCost(1100, 60, 0, 240, 100), 15.0 * 240 / 1000, 1e-15);
}

TEST(CostAccount, At110VoltsEveryCostShrinksInProportion)
{
    // The voltage acts as a plain factor on amps already cut to milliamps, so even v 1, cut from
    // 13.63 to 13 mA, keeps the ratio 110/240.
    for (double v : {1.0, 550.0, 1099.0}) {
        const double at240 = *recordCost(v, 600, 120, 240, 7);
        const double at110 = *recordCost(v, 600, 120, 110, 7);
        EXPECT_NEAR(at110 / at240, 110.0 / 240.0, 1e-12) << v;
    }
}

TEST(CostAccount, ARecordBeforeThePreviousAddsNothing)
{
    // A minute before the previous one gives no cost at all, while an equal minute gives a cost of
    // 0 because the interval has no length.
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
    // Unit 7 has a record priced at 0 and unit 1 has no record; both sums are 0, and a zero sum
    // gives no caption. Unit 4 took 1.8 kW for an hour at 1.00, hence 1.80.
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
        // Every third value is a whole number from 0 to 1100, so the same readings come back and
        // remembered values are used again. The others are fractions from -100 to just under 3996,
        // past both ends of the scale.
        const double v = (i % 3 == 0) ? double(random() % 1101) : std::ldexp(double(random()), -20) - 100;
        const double p = double(random() % 1440);
        // Every fifth record lies 3 minutes before its predecessor and must add nothing. The rest
        // follow by 0 to 29 minutes, some with half a minute more.
        const double m = (i % 5 == 0) ? p - 3 : p + double(random() % 30) + ((i % 7 == 0) ? 0.5 : 0);
        // Price and voltage change in the middle of the run without a clear(), so a value
        // remembered under the old settings and used under the new ones would show up in the sums.
        const double kwHrCost = (i % 1000 < 500) ? 12 : 7.25;
        module.VoltsRms = (i % 4000 < 2000) ? 240 : 110;
        account.addRecord(unit, v, m, p, kwHrCost);
        if (const auto cost = recordCost(v, m, p, module.VoltsRms, kwHrCost))
            expected[std::size_t(unit)] += *cost;
    }
    // Compared without tolerance: both sides add the same costs in the same order, so they must
    // also round alike.
    for (int u = 1; u <= 15; ++u)
        EXPECT_EQ(module.UnitCost[std::size_t(u)], expected[std::size_t(u)]) << u;
}

TEST(CostAccount, CostsThatCannotBeWrittenAsMoneyAreNeverShownAsMoney)
{
    // One record at 06:00 of unit 3 whose raw average shows at 550 with the bias of -410,
    // priced as the recall pass prices it: the cost box read as a leading number.
    const QString ninesOf400 = QString(400, QLatin1Char('9'));
    const QString tenTo308 = QStringLiteral("1") + QString(308, QLatin1Char('0'));
    // The clipped case shows 2.58 because the clipped reading stays just under 1100: at 1100 the
    // cost would be 21.6 x 0.12 = 2.592, while 1099 gives 14.986 A and 2.589. A large negative
    // multiplier is not held back in this way, and its energy overflows.
    const struct {
        const char* name;
        QString costBox;
        double multiplier;
        const char* shown; // the legend's money, or nothing when the costs cannot be shown
        const char* said;  // how the message window begins to explain it then
    } cases[] = {
        {"the cost of the worked example", QStringLiteral("12"), 1, "1.29", nullptr},
        {"an exponent ends the number", QStringLiteral("1e308"), 1, "0.10", nullptr},
        {"an exponent past the doubles", QStringLiteral("1e400"), 1, "0.10", nullptr},
        {"a huge positive multiplier is clipped to full scale", QStringLiteral("12"), 1e300, "2.58", nullptr},
        {"a cost of 10 to the 308th", tenTo308, 1, nullptr, "The cost of a kW/Hr 1E+308 gives costs too large"},
        {"a cost beyond the doubles", ninesOf400, 1, nullptr,
         "The cost of a kW/Hr 1.79769313486232E+308 gives costs too large"},
        {"an energy that overflows", QStringLiteral("12"), -1e308, nullptr,
         "The cost of a kW/Hr 12 with the multiplier -1E+308 gives costs too large"},
        {"an energy that overflows at no price", QStringLiteral("abc"), -1e308, nullptr,
         "The cost of a kW/Hr 0 with the multiplier -1E+308 gives costs too large"},
        {"an infinite multiplier on a zero reading", QStringLiteral("12"), HUGE_VAL, nullptr,
         "The cost of a kW/Hr 12 with the multiplier Infinity gives costs too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CorvaneModule module;
        CostAccount account(module);
        account.clear();
        RecordSettings settings;
        settings.trace = TraceSettings{Calibration{-410, c.multiplier, 240}, true};
        settings.kwHrCost = leadingNumber(c.costBox);
        RecordTaking taking;
        // After a reset the first record counts from midnight, so this one at 06:00 covers six
        // hours: 550 is 7.5 A or 1.8 kW, 10.8 kW/Hr in all, which costs 1.296 at a price of 12.
        taking.reset();
        // The infinite multiplier meets a reading at the bias, which it turns into no number.
        const std::int32_t average = std::isinf(c.multiplier) ? 410 : 960;
        const TakenRecord taken = taking.take(LogRecord{6 * 60, average * 1000, 1000, 3}, settings);
        ASSERT_TRUE(taken.isDrawn());
        ASSERT_TRUE(taken.price.interval.has_value());
        account.addCost(3, taken.price.interval->cost);
        account.total();
        if (c.shown) {
            EXPECT_TRUE(account.writable());
            EXPECT_EQ(account.legendCaption(3, QStringLiteral("£")), QStringLiteral("3 £") + QLatin1String(c.shown));
            EXPECT_EQ(account.totalCaption(QStringLiteral("£")), QStringLiteral("£") + QLatin1String(c.shown));
        } else {
            EXPECT_FALSE(account.writable());
            // With a multiplier of 1 the message names the price alone; otherwise it names the
            // multiplier as well. Only the beginning of the text is compared.
            const QString said = costsTooLargeText(settings.kwHrCost, c.multiplier);
            EXPECT_TRUE(said.startsWith(QLatin1String(c.said))) << said.toStdString();
        }
    }
}

TEST(CostAccount, MoneyTextNeverWritesDigitsOfAnAmountTooLargeForThem)
{
    // 1e307 is finite, but its hundredths, 1e309, are past the largest double, so the plain number
    // is written instead. 1e300 has hundredths of 1e302, which still fit.
    for (const double amount : {1e307, -1e307, HUGE_VAL, -HUGE_VAL, std::nan("")}) {
        EXPECT_FALSE(writableMoney(amount)) << amount;
        EXPECT_EQ(moneyText(amount), numberText(amount)) << amount;
    }
    EXPECT_TRUE(writableMoney(1e300));
    EXPECT_EQ(moneyText(1e300).size(), 304) << "the 303 digits of its hundredths and the point";
}
