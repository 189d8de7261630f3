/*
 * Follows alerts out to their readers: the MQTT messages that rules and events give, and the JSON
 * list of active alerts. An AlertEvaluator judges made-up readings, its events are handed to
 * AlertMqtt, and a callback collects the messages in a vector where a broker would be. The vector
 * is cleared between steps, so indexes count from the first message of the step at hand.
 */
#include "AlertStreams.h"

#include "alerts/AlertMessages.h"
#include "alerts/AlertMqtt.h"

#include <QJsonDocument>

using namespace corvane;
using namespace corvane::test;

namespace {

struct Published {
    QString topic;
    QByteArray payload;
    bool retained;
};

// Bytes that are no JSON object give an empty object, so a broken payload fails the field
// comparisons instead of stopping the test.
QJsonObject jsonOf(const QByteArray& payload) { return QJsonDocument::fromJson(payload).object(); }

} // namespace

TEST(AlertMqtt, RetainedStatesDiscoveryAndEventsAndIdsWithdrawn)
{
    std::vector<Published> sent;
    QJsonObject device{{"identifiers", QJsonArray{"corvane_flat_3"}}, {"name", "Corvane flat_3"}};
    AlertMqtt mqtt(QStringLiteral("flat_3"), QStringLiteral("homeassistant"), device,
                   [&](const QString& t, const QByteArray& p, bool r) { sent.push_back({t, p, r}); });
    AlertEvaluator evaluator(rulesOf("Kettle left on: 3 above 1500 W for 1 min\nQuiet line: no data for 5 min\n"), at("14:00:00"));
    mqtt.rulesInForce(evaluator.rules(), evaluator.active());

    // Two messages a rule, in the order of the rules: the kettle's config and state at 0 and 1,
    // the quiet line's state at 3. ASSERT, because the indexing below would run past a shorter
    // vector.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].topic, QStringLiteral("homeassistant/binary_sensor/flat_3_alert_kettle_left_on/config"));
    EXPECT_TRUE(sent[0].retained);
    const QJsonObject config = jsonOf(sent[0].payload);
    EXPECT_EQ(config.value("name").toString(), QStringLiteral("Kettle left on"));
    EXPECT_EQ(config.value("device_class").toString(), QStringLiteral("problem"));
    EXPECT_EQ(config.value("unique_id").toString(), QStringLiteral("flat_3_alert_kettle_left_on"));
    // Has to be the topic that sent[1] goes out on, or the entity would never hear of its alert.
    EXPECT_EQ(config.value("state_topic").toString(), QStringLiteral("corvane/flat_3/alert/kettle_left_on"));
    EXPECT_EQ(config.value("payload_on").toString(), QStringLiteral("ON"));
    EXPECT_EQ(config.value("payload_off").toString(), QStringLiteral("OFF"));
    EXPECT_EQ(config.value("availability_topic").toString(), QStringLiteral("corvane/flat_3/status"));
    EXPECT_EQ(config.value("device").toObject(), device);
    EXPECT_EQ(sent[1].topic, QStringLiteral("corvane/flat_3/alert/kettle_left_on"));
    EXPECT_EQ(sent[1].payload, QByteArray("OFF"));
    EXPECT_TRUE(sent[1].retained);

    sent.clear();
    // Seven readings from 14:00:00 to 14:01:00, all above 1500 W: the minute is full only at the
    // last, so the stream gives one event, and that event two messages.
    for (const AlertReading& r : StreamBuilder().steady(3, at("14:00:00"), at("14:01:00"), 10, 2000).build())
        for (const AlertEvent& e : evaluator.take(r, r.time))
            mqtt.alert(e);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].topic, QStringLiteral("corvane/flat_3/alert/kettle_left_on"));
    EXPECT_EQ(sent[0].payload, QByteArray("ON"));
    EXPECT_TRUE(sent[0].retained);
    EXPECT_EQ(sent[1].topic, QStringLiteral("corvane/flat_3/event"));
    // Retained, an event long past would reach every later subscriber as if it were new.
    EXPECT_FALSE(sent[1].retained);
    const QJsonObject event = jsonOf(sent[1].payload);
    EXPECT_EQ(event.value("type").toString(), QStringLiteral("alert"));
    EXPECT_EQ(event.value("state").toString(), QStringLiteral("fired"));
    EXPECT_EQ(event.value("id").toString(), QStringLiteral("kettle_left_on"));
    EXPECT_EQ(event.value("circuit").toString(), QStringLiteral("3"));
    EXPECT_EQ(event.value("figure").toDouble(), 2000);
    EXPECT_EQ(event.value("unit").toString(), QStringLiteral("W"));
    EXPECT_EQ(QDateTime::fromString(event.value("time").toString(), Qt::ISODate), at("14:01:00"));

    // A broker come back empty gets the state as it is now.
    sent.clear();
    mqtt.publishAll();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[1].payload, QByteArray("ON"));
    EXPECT_EQ(sent[3].payload, QByteArray("OFF"));

    // The kettle's rule taken out: its entity and state are emptied.
    sent.clear();
    evaluator.replaceRules(rulesOf("Quiet line: no data for 5 min\n"), at("14:02:00"));
    mqtt.rulesInForce(evaluator.rules(), evaluator.active());
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].topic, QStringLiteral("homeassistant/binary_sensor/flat_3_alert_kettle_left_on/config"));
    EXPECT_TRUE(sent[0].payload.isEmpty());
    EXPECT_EQ(sent[1].topic, QStringLiteral("corvane/flat_3/alert/kettle_left_on"));
    EXPECT_TRUE(sent[1].payload.isEmpty());
    // MQTT drops a topic's stored message when an empty one comes with the retain flag; without
    // the flag the old ON would stay on the broker.
    EXPECT_TRUE(sent[1].retained);
}

TEST(AlertMessages, ActiveAlertsForThePage)
{
    AlertEvaluator evaluator(rulesOf("Budget: total today above 8 kWh\n"), at("00:00:00"));
    // Circuit 1 is the only one heard, so its 8.25 kWh is the total and passes 8. A budget has no
    // duration to wait out: one reading is enough.
    evaluator.take({1, at("20:00:00"), 500, 8.25, 2.0}, at("20:00:00"));
    const QJsonArray list = activeAlertsJson(evaluator.active());
    ASSERT_EQ(list.size(), 1);
    const QJsonObject alert = list[0].toObject();
    EXPECT_EQ(alert.value("id").toString(), QStringLiteral("budget"));
    EXPECT_EQ(alert.value("circuit").toString(), QStringLiteral("total"));
    EXPECT_EQ(QDateTime::fromString(alert.value("since").toString(), Qt::ISODate), at("20:00:00"));
    EXPECT_EQ(alert.value("text").toString(), QStringLiteral("total today above 8 kWh (8.250 kWh)"));
}
