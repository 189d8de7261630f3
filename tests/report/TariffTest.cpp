#include "ReportLogs.h"
#include "recall/QStringPrinting.h"

#include "report/EnergyReport.h"
#include "report/Tariff.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace {

const QByteArray kTariff = "# day and night, then one rate from July\n"
                           "from 01-01-2025\n"
                           "standing 45.5\n"
                           "00:30-07:30 7.5   # night\n"
                           "07:30-00:30 28.6\n"
                           "\n"
                           "from 07-01-2025\r\n"
                           "standing 50\r\n"
                           "00:00-24:00 20\r\n";

Tariff parsed(const QByteArray& text)
{
    auto result = Tariff::parse(text);
    if (const LineError* error = std::get_if<LineError>(&result)) {
        ADD_FAILURE() << "line " << error->line << ": " << error->message.toStdString();
        return {};
    }
    return std::get<Tariff>(std::move(result));
}

} // namespace

TEST(Tariff, PricesByBandAndByTheBlockOfTheDay)
{
    const Tariff tariff = parsed(kTariff);
    const double amps = 15, volts = 240; // 3.6 kW
    // 07:00 to 08:00 on a day in June: half an hour of night, half an hour of day.
    EXPECT_NEAR(tariff.energyCost(QDate(2025, 6, 30), 420, 480, amps, volts, 99), 1.8 * 0.075 + 1.8 * 0.286, 1e-12);
    // Over midnight into July: 23:50 to 00:10, the first part at June's day rate.
    EXPECT_NEAR(tariff.energyCost(QDate(2025, 7, 1), -10, 10, amps, volts, 99), 0.6 * 0.286 + 0.6 * 0.20, 1e-12);
    // Before the first block the flat cost prices it.
    EXPECT_NEAR(tariff.energyCost(QDate(2024, 12, 31), 0, 60, amps, volts, 10), 3.6 * 0.10, 1e-12);
    EXPECT_DOUBLE_EQ(tariff.standingCharge(QDate(2025, 6, 30)), 0.455);
    EXPECT_DOUBLE_EQ(tariff.standingCharge(QDate(2025, 7, 1)), 0.50);
    EXPECT_DOUBLE_EQ(tariff.standingCharge(QDate(2024, 12, 31)), 0);
}

TEST(Tariff, MalformedLinesAreNamedByNumber)
{
    const struct {
        const char* text;
        int line;
    } cases[] = {
        {"00:00-24:00 5\n", 1},                                   // no from line first
        {"from 1-1-2025\n00:00-24:00 5\n", 1},                   // date form
        {"from 01-01-2025\nstanding lots\n00:00-24:00 5\n", 2},  // standing charge
        {"from 01-01-2025\n00:00-12:00 5\n", 1},                  // half a day priced
        {"from 01-01-2025\n00:00-13:00 5\n12:00-24:00 6\n", 3},   // overlap
        {"from 01-01-2025\n00:00-25:00 5\n", 2},                  // no such time
        {"from 01-01-2025\n00:00-24:00 five\n", 2},               // price
        {"from 01-01-2025\n00:00-24:00 5\nfrom 01-01-2025\n00:00-24:00 6\n", 3}, // not in date order
        {"from 01-01-2025\n00:00-24:00 5\nweekend 3\n", 3},
        {"from 01-01-2025\nstanding 1\n00:00-24:00 5\nstanding 2\n", 4}, // one standing charge a block
    };
    for (const auto& c : cases) {
        const auto result = Tariff::parse(QByteArray(c.text));
        const LineError* error = std::get_if<LineError>(&result);
        ASSERT_NE(error, nullptr) << c.text;
        EXPECT_EQ(error->line, c.line) << c.text << error->message.toStdString();
    }
}

TEST(Tariff, AReportAppliesStandingChargeBandsAndTheRateChange)
{
    TestFolder folder;
    folder.write(QStringLiteral("CorvaneTariff.txt"), kTariff);
    LogWriter w;
    const QDate june(2025, 6, 30);
    const QDate july(2025, 7, 1);
    // 07:00 to 08:00 at full scale on both days.
    folder.write(logName(june), w.records(june, 9, rawFor(1100), minutesFromTo(420, 480)));
    folder.write(logName(july), w.records(july, 9, rawFor(1100), minutesFromTo(420, 480)));
    const auto result = report(folder, {QStringLiteral("--from"), QStringLiteral("06-30-2025"), QStringLiteral("--to"),
                                        QStringLiteral("07-01-2025"), QStringLiteral("--format"), QStringLiteral("csv")});
    ASSERT_EQ(result.status, 0) << result.err.constData();
    const auto rows = csvRows(result.out);
    ASSERT_EQ(rows.size(), 5u) << "two days and the whole range";
    // June: 1.8 kWh at 7.5 and 1.8 kWh at 28.6 (0.6498, cut to the penny as Cost is), and
    // 45.5 standing on the total.
    EXPECT_EQ(rows[0][7], QStringLiteral("0.64"));
    EXPECT_EQ(rows[1][7], QStringLiteral("1.10"));
    // July: 3.6 kWh at 20, and 50 standing.
    EXPECT_EQ(rows[2][7], QStringLiteral("0.72"));
    EXPECT_EQ(rows[3][7], QStringLiteral("1.22"));
    EXPECT_EQ(rows[4][7], QStringLiteral("2.32"));

    folder.write(QStringLiteral("CorvaneTariff.txt"), "from 01-01-2025\n00:00-24:00 5\n7:00-8:00 3\n");
    const auto bad = report(folder, {QStringLiteral("--from"), QStringLiteral("06-30-2025")});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.err.contains("CorvaneTariff.txt:3: ")) << bad.err.constData();
    EXPECT_TRUE(bad.out.isEmpty());
}
