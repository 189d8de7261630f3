#include "mqtt/MqttUrl.h"
#include "mqtt/Topics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace corvane;

namespace {

FolderState twoCircuits()
{
    FolderState state;
    state.monitor = QStringLiteral("flat-2");
    CircuitState kitchen;
    kitchen.unit = 3;
    kitchen.name = QStringLiteral("Kitchen");
    CircuitState unnamed;
    unnamed.unit = 12;
    state.circuits = {kitchen, unnamed};
    return state;
}

std::map<QString, QJsonObject> configsByTopic(const FolderState& state)
{
    std::map<QString, QJsonObject> configs;
    for (const Retained& config : discoveryConfigs(state, QStringLiteral("homeassistant"), QStringLiteral("0.1")))
        configs[QString::fromUtf8(config.topic)] = QJsonDocument::fromJson(config.payload).object();
    return configs;
}

TEST(Discovery, EachCircuitHasAnEnergyAPowerAndACurrentSensorAsHomeAssistantReadsThem)
{
    const auto configs = configsByTopic(twoCircuits());
    ASSERT_EQ(configs.size(), 7u) << "three sensors for each of two circuits and the line";
    struct Expected {
        const char* topic;
        const char* name;
        const char* uniqueId;
        const char* deviceClass;
        const char* stateClass;
        const char* unit;
        const char* template_;
        int availabilityTopics;
    };
    const Expected table[] = {
        {"homeassistant/sensor/flat-2_3_energy/config", "Kitchen energy", "corvane_flat-2_3_energy", "energy", "total_increasing", "kWh", "{{ value_json.energy_kwh }}", 1},
        {"homeassistant/sensor/flat-2_3_power/config", "Kitchen power", "corvane_flat-2_3_power", "power", "measurement", "W", "{{ value_json.power_w }}", 2},
        {"homeassistant/sensor/flat-2_3_current/config", "Kitchen current", "corvane_flat-2_3_current", "current", "measurement", "A", "{{ value_json.current_a }}", 2},
        {"homeassistant/sensor/flat-2_12_energy/config", "Circuit 12 energy", "corvane_flat-2_12_energy", "energy", "total_increasing", "kWh", "{{ value_json.energy_kwh }}", 1},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.topic);
        ASSERT_TRUE(configs.count(QString::fromLatin1(e.topic)));
        const QJsonObject& c = configs.at(QString::fromLatin1(e.topic));
        EXPECT_EQ(c[QStringLiteral("name")].toString(), QString::fromLatin1(e.name));
        EXPECT_EQ(c[QStringLiteral("unique_id")].toString(), QString::fromLatin1(e.uniqueId));
        EXPECT_EQ(c[QStringLiteral("device_class")].toString(), QString::fromLatin1(e.deviceClass));
        EXPECT_EQ(c[QStringLiteral("state_class")].toString(), QString::fromLatin1(e.stateClass));
        EXPECT_EQ(c[QStringLiteral("unit_of_measurement")].toString(), QString::fromLatin1(e.unit));
        EXPECT_EQ(c[QStringLiteral("value_template")].toString(), QString::fromLatin1(e.template_));
        EXPECT_EQ(c[QStringLiteral("state_topic")].toString().toStdString(),
                  QString::fromLatin1(e.topic).contains(QLatin1String("_12_")) ? "corvane/flat-2/circuit/12/state" : "corvane/flat-2/circuit/3/state");
        const QJsonArray availability = c[QStringLiteral("availability")].toArray();
        ASSERT_EQ(availability.size(), e.availabilityTopics);
        EXPECT_EQ(availability[0].toObject()[QStringLiteral("topic")].toString(), QStringLiteral("corvane/flat-2/status"));
        EXPECT_EQ(availability[0].toObject()[QStringLiteral("payload_available")].toString(), QStringLiteral("online"));
        EXPECT_EQ(availability[0].toObject()[QStringLiteral("payload_not_available")].toString(), QStringLiteral("offline"));
        if (e.availabilityTopics == 2) {
            EXPECT_EQ(c[QStringLiteral("availability_mode")].toString(), QStringLiteral("all"));
            EXPECT_EQ(availability[1].toObject()[QStringLiteral("topic")].toString(), QStringLiteral("corvane/flat-2/line"));
        } else {
            EXPECT_FALSE(c.contains(QStringLiteral("availability_mode"))) << "the energy stays available while the line is idle";
        }
        const QJsonObject device = c[QStringLiteral("device")].toObject();
        EXPECT_EQ(device[QStringLiteral("identifiers")].toArray(), QJsonArray{QStringLiteral("corvane_flat-2")});
        EXPECT_EQ(device[QStringLiteral("name")].toString(), QStringLiteral("Corvane flat-2"));
        EXPECT_FALSE(device[QStringLiteral("model")].toString().isEmpty());
        EXPECT_EQ(device[QStringLiteral("sw_version")].toString(), QStringLiteral("0.1"));
        EXPECT_EQ(c[QStringLiteral("origin")].toObject()[QStringLiteral("name")].toString(), QStringLiteral("corvane-serve"));
    }
}

TEST(Discovery, UniqueIdsComeFromTheMonitorAndUnitNeverFromTheName)
{
    FolderState renamed = twoCircuits();
    renamed.circuits[0].name = QStringLiteral("Kitchen ring");
    const auto before = configsByTopic(twoCircuits());
    const auto after = configsByTopic(renamed);
    for (const auto& [topic, config] : before) {
        ASSERT_TRUE(after.count(topic)) << "a rename moved a config: " << topic.toStdString();
        EXPECT_EQ(after.at(topic)[QStringLiteral("unique_id")], config[QStringLiteral("unique_id")]);
    }
    EXPECT_EQ(after.at(QStringLiteral("homeassistant/sensor/flat-2_3_power/config"))[QStringLiteral("name")].toString(),
              QStringLiteral("Kitchen ring power"));
}

TEST(Discovery, TheLineIsAConnectivityBinarySensor)
{
    const auto configs = configsByTopic(twoCircuits());
    const QJsonObject line = configs.at(QStringLiteral("homeassistant/binary_sensor/flat-2_line/config"));
    EXPECT_EQ(line[QStringLiteral("device_class")].toString(), QStringLiteral("connectivity"));
    EXPECT_EQ(line[QStringLiteral("state_topic")].toString(), QStringLiteral("corvane/flat-2/line"));
    EXPECT_EQ(line[QStringLiteral("unique_id")].toString(), QStringLiteral("corvane_flat-2_line"));
    EXPECT_EQ(line[QStringLiteral("payload_on")].toString(), QStringLiteral("ON"));
    EXPECT_EQ(line[QStringLiteral("value_template")].toString(), QStringLiteral("{{ 'ON' if value == 'up' else 'OFF' }}"));
}

TEST(Discovery, TwoMonitorsShareNoIdNorTopic)
{
    FolderState other = twoCircuits();
    other.monitor = QStringLiteral("workshop");
    const auto a = configsByTopic(twoCircuits());
    const auto b = configsByTopic(other);
    for (const auto& [topic, config] : a) {
        EXPECT_FALSE(b.count(topic));
        for (const auto& [otherTopic, otherConfig] : b)
            EXPECT_NE(config[QStringLiteral("unique_id")], otherConfig[QStringLiteral("unique_id")]);
    }
}

TEST(StatePayload, CarriesTheReadingAndTheEnergyAndReadsBack)
{
    CircuitState circuit;
    circuit.unit = 7;
    circuit.name = QStringLiteral("Heat pump");
    circuit.hasReading = true;
    circuit.powerW = 1963.44;
    circuit.currentA = 8.181;
    circuit.energyKwh = 1234.5678901;
    circuit.todayKwh = 3.25;
    circuit.todayCost = 0.79625;
    circuit.lastReading = QDateTime(QDate(2025, 2, 11), QTime(14, 5), Qt::OffsetFromUTC, 3600);
    const QByteArray payload = circuitStatePayload(circuit);
    const QJsonObject state = QJsonDocument::fromJson(payload).object();
    EXPECT_DOUBLE_EQ(state[QStringLiteral("power_w")].toDouble(), 1963.44);
    EXPECT_DOUBLE_EQ(state[QStringLiteral("current_a")].toDouble(), 8.181);
    EXPECT_DOUBLE_EQ(state[QStringLiteral("energy_kwh")].toDouble(), 1234.567890);
    EXPECT_DOUBLE_EQ(state[QStringLiteral("today_kwh")].toDouble(), 3.25);
    EXPECT_DOUBLE_EQ(state[QStringLiteral("today_cost")].toDouble(), 0.7963);
    EXPECT_EQ(state[QStringLiteral("last_reading")].toString(), QStringLiteral("2025-02-11T14:05:00+01:00"));
    EXPECT_EQ(state[QStringLiteral("name")].toString(), QStringLiteral("Heat pump"));
    EXPECT_EQ(energyOfStatePayload(payload), 1234.56789);

    circuit.hasReading = false;
    const QJsonObject named = QJsonDocument::fromJson(circuitStatePayload(circuit)).object();
    EXPECT_TRUE(named[QStringLiteral("power_w")].isNull()) << "no reading is no zero watts";
}

TEST(StatePayload, IsTheTextQJsonDocumentWritesForTheSameObject)
{
    // The payload is written by hand; a document built of the same fields is the reference.
    const auto reference = [](const CircuitState& c) {
        QJsonObject state{{QStringLiteral("unit"), c.unit},
                          {QStringLiteral("name"), c.name},
                          {QStringLiteral("energy_kwh"), std::round(c.energyKwh * 1e6) / 1e6},
                          {QStringLiteral("today_kwh"), std::round(c.todayKwh * 1e6) / 1e6},
                          {QStringLiteral("today_cost"), std::round(c.todayCost * 1e4) / 1e4}};
        state.insert(QStringLiteral("power_w"), c.hasReading ? QJsonValue(std::round(c.powerW * 1e3) / 1e3) : QJsonValue());
        state.insert(QStringLiteral("current_a"), c.hasReading ? QJsonValue(std::round(c.currentA * 1e3) / 1e3) : QJsonValue());
        state.insert(QStringLiteral("last_reading"),
                     c.hasReading ? QJsonValue(c.lastReading.isValid()
                                                   ? c.lastReading.toOffsetFromUtc(c.lastReading.offsetFromUtc()).toString(Qt::ISODate)
                                                   : QString())
                                  : QJsonValue());
        return QJsonDocument(state).toJson(QJsonDocument::Compact);
    };
    const QDate day(2026, 12, 25);
    const struct {
        const char* what;
        QString name;
        double power, current, energy, today, cost;
        QDateTime time;
        bool hasReading;
    } cases[] = {
        {"plain", QStringLiteral("Lights"), 392.64, 1.636, 0.255216, 0.255216, 0.0026, QDateTime(day, QTime(22, 17, 39), Qt::UTC), true},
        {"no reading yet", QStringLiteral("Kitchen"), 0, 0, 0, 0, 0, QDateTime(), false},
        {"whole numbers and zeros", QString(), 2000, 0, 12, 0, 0, QDateTime(day, QTime(0, 0), Qt::OffsetFromUTC, 3600), true},
        {"a negative offset", QStringLiteral("Shed"), 0.001, 0.001, 1e-6, 1e-6, 1e-4, QDateTime(day, QTime(9, 5, 1), Qt::OffsetFromUTC, -9000),
         true},
        {"a great energy", QStringLiteral("Heat pump"), 12345.678, 53.7, 9999999.123456, 123.456789, 98.7654,
         QDateTime(day, QTime(23, 59, 59), Qt::OffsetFromUTC, 19800), true},
        {"quotes, a backslash, controls and non-ASCII", QStringLiteral("\"Oven\" \\ \t\n\x01 K\u00fcche \u26a1 \U0001F525"), 1, 2, 3, 4,
         5, QDateTime(day, QTime(1, 2, 3), Qt::UTC), true},
        {"a reading with no time", QStringLiteral("Odd"), 1.5, 0.5, 2.5, 0.25, 0.125, QDateTime(), true},
        {"not finite", QStringLiteral("Bad"), std::nan(""), INFINITY, 7, 0, 0, QDateTime(day, QTime(1, 0), Qt::UTC), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CircuitState circuit;
        circuit.unit = 12;
        circuit.name = c.name;
        circuit.hasReading = c.hasReading;
        circuit.powerW = c.power;
        circuit.currentA = c.current;
        circuit.energyKwh = c.energy;
        circuit.todayKwh = c.today;
        circuit.todayCost = c.cost;
        circuit.lastReading = c.time;
        CircuitState finite = circuit; // a figure that is not finite goes out as 0
        for (double* v : {&finite.powerW, &finite.currentA, &finite.energyKwh, &finite.todayKwh, &finite.todayCost})
            if (!std::isfinite(*v))
                *v = 0;
        EXPECT_EQ(circuitStatePayload(circuit).toStdString(), reference(finite).toStdString());
    }
}

TEST(StatePayload, AnythingButAnEnergyReadsBackAsNone)
{
    for (const char* payload : {"", "nonsense", "{\"energy_kwh\":\"12\"}", "{\"energy_kwh\":-1}", "{\"energy_kwh\":1e300}", "[1,2]", "{\"power_w\":5}"})
        EXPECT_FALSE(energyOfStatePayload(payload)) << payload;
}

TEST(Topics, AStateTopicNamesItsUnitOnlyForThisMonitor)
{
    const std::pair<const char*, int> table[] = {
        {"corvane/m1/circuit/3/state", 3},   {"corvane/m1/circuit/15/state", 15}, {"corvane/m1/circuit/16/state", 0},
        {"corvane/m1/circuit/03/state", 0},  {"corvane/m2/circuit/3/state", 0},   {"corvane/m1/circuit/3/stat", 0},
        {"corvane/m1/circuit//state", 0},   {"corvane/m1/status", 0},
    };
    for (const auto& [topic, unit] : table)
        EXPECT_EQ(unitOfStateTopic(QStringLiteral("m1"), topic), unit) << topic;
}

TEST(Topics, MonitorIdsAndPrefixesHoldOnlyTopicSafeLetters)
{
    for (const char* good : {"flat1", "House_2", "work-shop"})
        EXPECT_TRUE(isMonitorId(QString::fromLatin1(good))) << good;
    for (const char* bad : {"", "a/b", "a+b", "a#", "a b", "ü"})
        EXPECT_FALSE(isMonitorId(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(isDiscoveryPrefix(QStringLiteral("homeassistant")));
    EXPECT_TRUE(isDiscoveryPrefix(QStringLiteral("ha/test")));
    for (const char* bad : {"", "/ha", "ha/", "ha/+", "ha/#"})
        EXPECT_FALSE(isDiscoveryPrefix(QString::fromLatin1(bad))) << bad;
}

TEST(MqttUrlTest, ReadsHostPortUserAndTlsAndRefusesAPassword)
{
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
        bool tls;
        const char* user;
    };
    const Case table[] = {
        {"mqtt://localhost", true, "localhost", 1883, false, ""},
        {"mqtt://broker.lan:1884", true, "broker.lan", 1884, false, ""},
        {"mqtts://ann@broker.lan", true, "broker.lan", 8883, true, "ann"},
        {"mqtt://[::1]:1883", true, "::1", 1883, false, ""},
        {"mqtt://ann:secret@broker.lan", false, "", 0, false, ""},
        {"http://broker.lan", false, "", 0, false, ""},
        {"mqtt://broker.lan:0", false, "", 0, false, ""},
        {"mqtt://broker.lan:70000", false, "", 0, false, ""},
        {"mqtt://", false, "", 0, false, ""},
        {"mqtt://a b", false, "", 0, false, ""},
    };
    for (const Case& c : table) {
        QString error;
        const auto url = parseMqttUrl(QString::fromLatin1(c.text), &error);
        EXPECT_EQ(bool(url), c.ok) << c.text;
        if (!url) {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_FALSE(error.contains(QLatin1String("secret"))) << "the password is never repeated";
            continue;
        }
        EXPECT_EQ(url->host, QString::fromLatin1(c.host));
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->tls, c.tls);
        EXPECT_EQ(url->username, QString::fromLatin1(c.user));
    }
}

} // namespace
