/*
 * Pins down how the text of an alerts file becomes rules, and the texts made from them. Good files
 * go through rulesOf, which fails the test on a parse error; bad ones go straight to
 * parseAlertRules, whose result holds either the rules or one LineError. The ids are checked both
 * on their own and as the parser hands them out, and journal and duration texts come last.
 */
#include "AlertStreams.h"

#include "alerts/AlertId.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Only circuits 2 and 7 have names. A rule can still give another circuit by number, such as 3,
// but a name not in this map is refused.
CircuitNames kitchenAndFreezer()
{
    CircuitNames names;
    names.names[2] = QStringLiteral("Freezer");
    names.names[7] = QStringLiteral("Heat pump");
    return names;
}

} // namespace

TEST(AlertRules, ReadsEveryFormOfRule)
{
    const QByteArray file = "\xEF\xBB\xBF# alerts of the house\r\n"
                            "Kettle left on: 3 above 1500 W for 10 min\r\n"
                            "\r\n"
                            "Freezer stopped: freezer below 40W for 2 h      # by its name\n"
                            "Heating budget: Heat pump today above 12 kWh\n"
                            "Budget: TOTAL today above 800 Wh\n"
                            "Dear day: total today above 3.50\n"
                            "Quiet line: no data for 90 s\n"
                            "Fridge quiet: 2 no data for 1.5 min\n"
                            "Big load: total above 3.5 kW for 30 s\n";
    const AlertRules rules = rulesOf(file, kitchenAndFreezer());
    // The loop below indexes expected[] by rule, so the count has to match the table before it
    // runs.
    ASSERT_EQ(rules.size(), 8u);
    // Limits are held in W or kWh and durations in ms: 3.5 kW is 3500, 800 Wh is 0.8, 1.5 min is
    // 90000. A daily limit without a unit is a cost. The label follows how the rule names its
    // circuit: "freezer" gives "Freezer" as in the names, but the number 2 gives "circuit 2"
    // though that circuit has a name.
    const struct {
        AlertKind kind;
        int circuit;
        const char* label;
        double limit;
        AlertMeasure measure;
        qint64 durationMs;
        const char* id;
        int line;
    } expected[] = {
        {AlertKind::Above, 3, "circuit 3", 1500, AlertMeasure::Energy, 600000, "kettle_left_on", 2},
        {AlertKind::Below, 2, "Freezer", 40, AlertMeasure::Energy, 7200000, "freezer_stopped", 4},
        {AlertKind::TodayAbove, 7, "Heat pump", 12, AlertMeasure::Energy, 0, "heating_budget", 5},
        {AlertKind::TodayAbove, kTotalCircuit, "total", 0.8, AlertMeasure::Energy, 0, "budget", 6},
        {AlertKind::TodayAbove, kTotalCircuit, "total", 3.5, AlertMeasure::Cost, 0, "dear_day", 7},
        {AlertKind::NoData, kWholeLine, "the line", 0, AlertMeasure::Energy, 90000, "quiet_line", 8},
        {AlertKind::NoData, 2, "circuit 2", 0, AlertMeasure::Energy, 90000, "fridge_quiet", 9},
        {AlertKind::Above, kTotalCircuit, "total", 3500, AlertMeasure::Energy, 30000, "big_load", 10},
    };
    for (std::size_t i = 0; i < rules.size(); ++i) {
        SCOPED_TRACE(rules[i].name.toStdString());
        EXPECT_EQ(rules[i].kind, expected[i].kind);
        EXPECT_EQ(rules[i].circuit, expected[i].circuit);
        EXPECT_EQ(rules[i].circuitLabel, QString::fromUtf8(expected[i].label));
        EXPECT_DOUBLE_EQ(rules[i].limit, expected[i].limit);
        EXPECT_EQ(rules[i].measure, expected[i].measure);
        EXPECT_EQ(rules[i].durationMs, expected[i].durationMs);
        EXPECT_EQ(rules[i].id, QString::fromLatin1(expected[i].id));
        EXPECT_EQ(rules[i].line, expected[i].line);
    }
    EXPECT_EQ(rules[0].name, QStringLiteral("Kettle left on"));
    // The condition keeps the user's own spelling, "freezer" and "40W", less the comment and the
    // spaces before it.
    EXPECT_EQ(rules[1].condition, QStringLiteral("freezer below 40W for 2 h"));
}

TEST(AlertRules, MalformedLinesAreNamedByNumberAndWhatIsWrong)
{
    // Several cases sit just past a limit or close to a valid form: circuits 0 and 16 on either
    // side of 1 to 15, 800 h against the 744 h of 31 days, kW where an energy belongs, £3.50 where
    // a bare 3.50 would do. A repeated name is reported on the later line and points back to the
    // earlier.
    const struct {
        const char* text;
        int line;
        const char* says;
    } cases[] = {
        {"Kettle 3 above 1500 W for 10 min\n", 1, "expected \"NAME: CONDITION\""},
        {"# fine\n: 3 above 1500 W for 10 min\n", 2, "no name before the colon"},
        {"Kettle: 3 over 1500 W for 10 min\n", 1, "expected \"CIRCUIT above|below"},
        {"Kettle: 3 above 1500 for 10 min\n", 1, "expected a power in W after \"above\""},
        {"Kettle: 3 above -5 W for 10 min\n", 1, "expected a power in W"},
        {"Kettle: 3 above 1500 W for 10 days\n", 1, "expected a duration after \"for\""},
        {"Kettle: 3 above 1500 W for 0 s\n", 1, "at least 1 s"},
        {"Kettle: 3 above 1500 W for 800 h\n", 1, "at most 31 days"},
        {"Kettle: 16 above 1500 W for 10 min\n", 1, "there is no circuit 16"},
        {"Kettle: 0 above 1500 W for 10 min\n", 1, "there is no circuit 0"},
        {"Fridge: Fridge below 40 W for 2 h\n", 1, "no circuit is named \"Fridge\" in CorvaneCircuits.txt"},
        {"Budget: total today above 8 kW\n", 1, "expected an energy in kWh or a cost"},
        {"Budget: total today above £3.50\n", 1, "expected an energy in kWh or a cost"},
        {"Quiet: no data for soon\n", 1, "expected a duration"},
        {"Budget: total today above 8 kWh\nBudget: 3 today above 2 kWh\n", 2, "a rule named \"Budget\" is already on line 1"},
        {"Bell\a: no data for 5 min\n", 1, "control character"},
        {"A name far too long for any journal line or notification to show whole: no data for 5 min\n", 1, "longer than 60"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseAlertRules(QByteArray(c.text), kitchenAndFreezer());
        // Null when the text was accepted as rules, which is a failure here.
        const LineError* error = std::get_if<LineError>(&parsed);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->line, c.line);
        EXPECT_TRUE(error->message.contains(QString::fromUtf8(c.says))) << error->message.toStdString();
    }
}

TEST(AlertRules, TooManyRulesAreRefused)
{
    QByteArray file;
    // The <= writes one rule too many, and the numbers keep the names apart so that no duplicate
    // is reported first. With one rule a line, the first over the limit is on line kMostAlertRules
    // + 1.
    for (std::size_t i = 0; i <= kMostAlertRules; ++i)
        file += "Rule " + QByteArray::number(qulonglong(i)) + ": no data for 5 min\n";
    const auto parsed = parseAlertRules(file, {});
    const LineError* error = std::get_if<LineError>(&parsed);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->line, int(kMostAlertRules) + 1);
}

TEST(AlertIds, StableLowerCaseAndUnique)
{
    EXPECT_EQ(alertIdOf(QStringLiteral("Kettle left on")), QStringLiteral("kettle_left_on"));
    // A run of other characters becomes one underscore, and none is left at either end.
    EXPECT_EQ(alertIdOf(QStringLiteral("  Heat-pump #2 (loft) ")), QStringLiteral("heat_pump_2_loft"));
    // A name without a letter a-z or digit: its hash, the same every time.
    const QString cyrillic = alertIdOf(QStringLiteral("Чайник"));
    EXPECT_TRUE(cyrillic.startsWith(QStringLiteral("alert_")));
    // "alert_" is 6 characters and the hash 8. It has to come out the same in every run, because
    // ids are part of retained MQTT topics.
    EXPECT_EQ(cyrillic.size(), 14);
    EXPECT_EQ(cyrillic, alertIdOf(QStringLiteral("Чайник")));
    EXPECT_NE(cyrillic, alertIdOf(QStringLiteral("Холодильник")));

    // Two names that make one id: the later one gets its hash added.
    const AlertRules rules = rulesOf("Kettle on: 3 above 1 W for 1 s\nkettle-on: 3 above 2 W for 1 s\nЧайник: no data for 1 min\n");
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0].id, QStringLiteral("kettle_on"));
    EXPECT_TRUE(rules[1].id.startsWith(QStringLiteral("kettle_on_")));
    // The parser has to give the same id as a direct call with the ids already taken.
    EXPECT_EQ(rules[1].id, uniqueAlertId(QStringLiteral("kettle-on"), {QStringLiteral("kettle_on")}));
    // Ids stand inside MQTT topics, where '/', '+' and '#' have meanings of their own.
    for (const AlertRule& rule : rules)
        for (const QChar c : rule.id)
            EXPECT_TRUE((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c.isDigit() || c == QLatin1Char('_')) << rule.id.toStdString();
}

TEST(AlertText, JournalLinesEscapeWhatCouldDisguiseThem)
{
    // A right-to-left override would show "...on: 3 above" backwards; a line break would
    // forge a second journal line.
    EXPECT_EQ(journalSafe(QStringLiteral("Kettle\u202Eno ffo\nAlert x")), QStringLiteral("Kettle\\u{202E}no ffo\\u{000A}Alert x"));
    // Letters beyond ASCII are no disguise and stay readable.
    EXPECT_EQ(journalSafe(QStringLiteral("Čajník 1")), QStringLiteral("Čajník 1"));
    EXPECT_EQ(durationText(600000), QStringLiteral("10 min"));
    // Parts that are zero are left out: 5400 s is 1 h 30 min without seconds, and 423 s is 7 × 60
    // + 3.
    EXPECT_EQ(durationText(5400000), QStringLiteral("1 h 30 min"));
    EXPECT_EQ(durationText(423000), QStringLiteral("7 min 3 s"));
}
