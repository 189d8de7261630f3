#include "mqtt/MqttClient.h"
#include "mqtt/MqttPublisher.h"
#include "mqtt/Topics.h"

#include "MqttBroker.h"
#include "MqttProbe.h"
#include "support/ManualTimers.h"
#include "support/WaitUntil.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>

using namespace corvane;
using namespace corvane::test;

namespace {

// A folder's state set by the test, keeping what it is asked to hold as a follower does.
class FakeSource final : public FolderSource {
public:
    FakeSource()
    {
        m_state.monitor = QStringLiteral("probe");
        CircuitState circuit;
        circuit.unit = 2;
        circuit.name = QStringLiteral("Oven");
        circuit.energyKwh = 10;
        m_state.circuits = {circuit};
    }
    const FolderState& state() const override { return m_state; }
    void holdEnergyAtLeast(int unit, double kwh) override
    {
        held[unit] = kwh;
        for (CircuitState& circuit : m_state.circuits)
            if (circuit.unit == unit && circuit.energyKwh < kwh)
                circuit.energyKwh = kwh;
    }
    void load() { emit loaded(); }
    void reading(double energy)
    {
        m_state.circuits[0].energyKwh = std::max(m_state.circuits[0].energyKwh, energy);
        emit readingTaken(2);
    }
    std::map<int, double> held;

private:
    FolderState m_state;
};

double energyIn(const std::optional<QByteArray>& payload)
{
    return payload ? QJsonDocument::fromJson(*payload).object()[QStringLiteral("energy_kwh")].toDouble(-1) : -1;
}

class PublisherTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(broker.start()) << broker.log().toStdString(); }

    void publishFrom(FakeSource& source, TimerSource& timers = eventLoopTimers())
    {
        MqttConnection connection;
        connection.host = QStringLiteral("127.0.0.1");
        connection.port = broker.port();
        connection.clientId = QStringLiteral("corvane-serve-probe");
        connection.willTopic = statusTopic(QStringLiteral("probe"));
        connection.willPayload = "offline";
        client = std::make_unique<MqttClient>(connection);
        publisher = std::make_unique<MqttPublisher>(source, *client, QStringLiteral("homeassistant"), QStringLiteral("0.1"),
                                                    broker.url(), timers);
        QObject::connect(publisher.get(), &MqttPublisher::said, [this](const QString& text) { said << text; });
        QString error;
        ASSERT_TRUE(client->start(&error)) << error.toStdString();
    }

    MqttBroker broker;
    std::unique_ptr<MqttClient> client;
    std::unique_ptr<MqttPublisher> publisher;
    QStringList said;
    const QByteArray stateTopic = "corvane/probe/circuit/2/state";
    const QByteArray energyConfig = "homeassistant/sensor/probe_2_energy/config";
};

TEST_F(PublisherTest, ReadsItsRetainedEnergyBackBeforePublishingAndNeverLess)
{
    {
        // A run before this one left its state with the broker (and another monitor its own).
        MqttProbe earlier(broker.port(), {QStringLiteral("corvane/#")});
        ASSERT_TRUE(earlier.waitConnected());
        earlier.publish("corvane/other/circuit/2/state", R"({"unit":2,"energy_kwh":9999})", true);
        earlier.publish(stateTopic, R"({"unit":2,"energy_kwh":250.5})", true);
        ASSERT_TRUE(earlier.waitForPayload(stateTopic, R"({"unit":2,"energy_kwh":250.5})"));
    }
    MqttProbe probe(broker.port(), {QStringLiteral("corvane/probe/#"), QStringLiteral("homeassistant/#")});
    ASSERT_TRUE(probe.waitForPayload(stateTopic, R"({"unit":2,"energy_kwh":250.5})"));
    probe.clear();
    FakeSource source;
    publishFrom(source);
    source.load();
    ASSERT_TRUE(probe.waitFor([&](const MqttProbe& p) { return p.last(energyConfig).has_value() && energyIn(p.last(stateTopic)) > 0; }));
    EXPECT_EQ(source.held, (std::map<int, double>{{2, 250.5}})) << "another monitor's state is not this one's";
    EXPECT_DOUBLE_EQ(energyIn(probe.last(stateTopic)), 250.5);
    for (const MqttProbe::Message& m : probe.messages())
        if (m.topic == stateTopic)
            EXPECT_GE(energyIn(m.payload), 250.5) << "a lower energy went out before the read-back";
    EXPECT_EQ(probe.last("corvane/probe/status"), QByteArray("online"));
}

TEST_F(PublisherTest, PublishesAgainWhenHomeAssistantComesOnline)
{
    FakeSource source;
    publishFrom(source);
    source.load();
    MqttProbe probe(broker.port(), {QStringLiteral("homeassistant/sensor/#")});
    ASSERT_TRUE(probe.waitFor([&](const MqttProbe& p) { return p.last(energyConfig).has_value(); }));
    probe.clear();
    probe.publish("homeassistant/status", "online", false);
    EXPECT_TRUE(probe.waitFor([&](const MqttProbe& p) { return p.last(energyConfig).has_value(); }));
    EXPECT_FALSE(probe.messages().front().retained) << "sent anew, not the broker's retained copy";
}

TEST_F(PublisherTest, ABrokerStartedAgainEmptyGetsTheStatusDiscoveryAndTheEnergyBack)
{
    FakeSource source;
    publishFrom(source);
    source.load();
    source.reading(42);
    {
        MqttProbe probe(broker.port(), {QStringLiteral("#")});
        ASSERT_TRUE(probe.waitFor([&](const MqttProbe& p) { return energyIn(p.last(stateTopic)) == 42; }));
    }
    broker.kill();
    ASSERT_TRUE(waitUntil([&] { return !client->isConnected(); }, 5000));
    source.reading(43); // taken while the broker is away
    ASSERT_TRUE(broker.start());
    MqttProbe probe(broker.port(), {QStringLiteral("#")});
    ASSERT_TRUE(probe.waitConnected());
    EXPECT_TRUE(probe.waitFor(
        [&](const MqttProbe& p) {
            return p.last("corvane/probe/status") == "online" && p.last(energyConfig).has_value() && energyIn(p.last(stateTopic)) == 43;
        },
        (MqttClient::kLongestRetrySeconds + 3) * 1000));
    EXPECT_EQ(said.size(), 2) << said.join(u'|').toStdString(); // the loss once, and the connection back
}

TEST_F(PublisherTest, ACleanEndSaysOfflineItself)
{
    FakeSource source;
    publishFrom(source);
    source.load();
    MqttProbe probe(broker.port(), {QStringLiteral("corvane/probe/status")});
    ASSERT_TRUE(probe.waitForPayload("corvane/probe/status", "online"));
    publisher->publishOffline();
    client->stop();
    EXPECT_TRUE(probe.waitForPayload("corvane/probe/status", "offline"));
}

TEST_F(PublisherTest, ReadingsTakenCloseTogetherAreGatheredIntoTheNewestStateAndACleanEndSendsWhatIsGathered)
{
    ManualTimers timers;
    FakeSource source;
    publishFrom(source, timers);
    source.load();
    MqttProbe probe(broker.port(), {QStringLiteral("corvane/probe/#")});
    ASSERT_TRUE(probe.waitFor([&](const MqttProbe& p) { return energyIn(p.last(stateTopic)) == 10; }));
    runEventLoopFor(200); // the states published at the connection are all in
    probe.clear();

    for (double energy : {11.0, 11.5, 12.0})
        source.reading(energy);
    runEventLoopFor(200);
    EXPECT_TRUE(probe.messages().empty()) << "published before the gathering time was up";
    timers.advanceMs(MqttPublisher::kGatherMs);
    ASSERT_TRUE(probe.waitFor([&](const MqttProbe& p) { return p.last(stateTopic).has_value(); }));
    runEventLoopFor(200);
    ASSERT_EQ(probe.messages().size(), 1u) << "one state for three readings";
    EXPECT_DOUBLE_EQ(energyIn(probe.messages().front().payload), 12.0) << "the newest";

    // A reading gathered when the program ends goes out before the status says offline.
    probe.clear();
    source.reading(13);
    publisher->publishOffline();
    client->stop();
    ASSERT_TRUE(probe.waitForPayload("corvane/probe/status", "offline"));
    std::vector<QByteArray> seen; // the states and the status, in the order they came
    for (const MqttProbe::Message& m : probe.messages())
        if (m.topic == stateTopic || m.topic == "corvane/probe/status")
            seen.push_back(m.topic + ' ' + m.payload);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], stateTopic + ' ' + circuitStatePayload(source.state().circuits[0]));
    EXPECT_EQ(seen[1], QByteArray("corvane/probe/status offline"));
}

} // namespace
