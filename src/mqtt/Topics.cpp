/*
 * Names a monitor's MQTT topics, writes a circuit's JSON state and reads its energy back, and
 * builds the Home Assistant discovery configs that point at those topics. The topics under
 * corvane/ grow from one root, so what is published, what is recognised on arrival and what the
 * configs announce stay in step. Monitor ids and prefixes are inserted as given; isMonitorId and
 * isDiscoveryPrefix are there to check them beforehand.
 */
#include "mqtt/Topics.h"

#include "core/JsonText.h"
#include "mqtt/DateTimeText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace corvane {

namespace {

QString base(const QString& monitor) { return QStringLiteral("corvane/") + monitor; }

// Readings keep what the logs can tell: a milliwatt, a milliamp, a watt-hour's thousandth.
double kept(double value, int decimals)
{
    // With 3 decimals 1.23456 becomes 1234.56, is rounded to 1235 and comes back as 1.235. NaN and
    // infinity become 0, as JSON has no number for them.
    const double scale = std::pow(10.0, decimals);
    return std::isfinite(value) ? std::round(value * scale) / scale : 0;
}

// Home Assistant groups entities by identifiers, so each config of a monitor has to carry the same
// one to land under one device.
QJsonObject deviceOf(const QString& monitor, const QString& version)
{
    return QJsonObject{
        {QStringLiteral("identifiers"), QJsonArray{QStringLiteral("corvane_") + monitor}},
        {QStringLiteral("name"), QStringLiteral("Corvane ") + monitor},
        {QStringLiteral("manufacturer"), QStringLiteral("Corvane")},
        {QStringLiteral("model"), QStringLiteral("Mains monitor")},
        {QStringLiteral("sw_version"), version},
    };
}

QJsonObject originOf(const QString& version)
{
    return QJsonObject{{QStringLiteral("name"), QStringLiteral("corvane-serve")}, {QStringLiteral("sw_version"), version}};
}

QJsonObject availabilityOn(const QByteArray& topic)
{
    return QJsonObject{{QStringLiteral("topic"), QString::fromUtf8(topic)},
                       {QStringLiteral("payload_available"), QStringLiteral("online")},
                       {QStringLiteral("payload_not_available"), QStringLiteral("offline")}};
}

struct Kind {
    const char* id;          // in the object id and unique id
    const char* field;       // of the state JSON
    const char* deviceClass;
    const char* stateClass;
    const char* unit;
    const char* label;       // after the circuit's name
    bool followsLine;        // unavailable while no readings come
};

// Each field must be a key that circuitStatePayload writes, or the value template finds nothing.
// The id goes into unique_id, so changing it makes Home Assistant see a new entity. Energy does
// not follow the line: a meter total still holds while no readings come.
constexpr Kind kKinds[] = {
    {"energy", "energy_kwh", "energy", "total_increasing", "kWh", "energy", false},
    {"power", "power_w", "power", "measurement", "W", "power", true},
    {"current", "current_a", "current", "measurement", "A", "current", true},
};

} // namespace

QByteArray statusTopic(const QString& monitor) { return (base(monitor) + QStringLiteral("/status")).toUtf8(); }
QByteArray lineTopic(const QString& monitor) { return (base(monitor) + QStringLiteral("/line")).toUtf8(); }
QByteArray circuitStateTopic(const QString& monitor, int unit)
{
    return (base(monitor) + QStringLiteral("/circuit/%1/state").arg(unit)).toUtf8();
}
// "+" is MQTT's wildcard for exactly one topic level, here the unit; unitOfStateTopic gets the
// unit back from a topic that matched.
QByteArray circuitStatePattern(const QString& monitor) { return (base(monitor) + QStringLiteral("/circuit/+/state")).toUtf8(); }
QByteArray homeAssistantStatusTopic(const QString& prefix) { return (prefix + QStringLiteral("/status")).toUtf8(); }

int unitOfStateTopic(const QString& monitor, const QByteArray& topic)
{
    const QByteArray head = (base(monitor) + QStringLiteral("/circuit/")).toUtf8();
    if (!topic.startsWith(head) || !topic.endsWith("/state"))
        return 0;
    // The 6 is the length of "/state". When head and ending share a slash, as in
    // corvane/m/circuit/state, the length comes to -1, mid() returns "state", and toInt() fails,
    // giving 0.
    const QByteArray number = topic.mid(head.size(), topic.size() - head.size() - 6);
    bool ok = false;
    const int unit = number.toInt(&ok);
    // Comparing with the number written afresh refuses "07" and "+7", which toInt() accepts, so a
    // unit has just one topic.
    return ok && unit >= 1 && unit <= 15 && number == QByteArray::number(unit) ? unit : 0;
}

// Without a reading, current_a, power_w and last_reading are null, since a 0 would look measured.
// The energy, today's figures, name and unit are written either way, so energyOfStatePayload finds
// energy_kwh even then. The keys are in alphabetical order; a new one belongs at its sorted place.
QByteArray circuitStatePayload(const CircuitState& circuit)
{
    // Written by hand, as it goes out at every reading: the keys in QJsonDocument's order.
    QByteArray json;
    json.reserve(256);
    json += "{\"current_a\":";
    if (circuit.hasReading)
        appendJsonNumber(json, kept(circuit.currentA, 3));
    else
        json += "null";
    json += ",\"energy_kwh\":";
    appendJsonNumber(json, kept(circuit.energyKwh, 6));
    json += ",\"last_reading\":";
    if (circuit.hasReading)
        appendJsonString(json, QString::fromLatin1(isoDateTimeText(circuit.lastReading)));
    else
        json += "null";
    json += ",\"name\":";
    appendJsonString(json, circuit.name);
    json += ",\"power_w\":";
    if (circuit.hasReading)
        appendJsonNumber(json, kept(circuit.powerW, 3));
    else
        json += "null";
    json += ",\"today_cost\":";
    appendJsonNumber(json, kept(circuit.todayCost, 4));
    json += ",\"today_kwh\":";
    appendJsonNumber(json, kept(circuit.todayKwh, 6));
    json += ",\"unit\":";
    json += QByteArray::number(circuit.unit);
    json += '}';
    return json;
}

std::optional<double> energyOfStatePayload(const QByteArray& payload)
{
    // The size is checked first, so an oversized payload is never parsed.
    if (payload.size() > 4096)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    // Broken JSON or a top-level array yields an empty object here, and the missing key then fails
    // isDouble() below, as do null and a number in quotes.
    const QJsonValue energy = document.object().value(QStringLiteral("energy_kwh"));
    // Anyone who may publish on the topic could raise the meter for good; no household's
    // circuit comes near ten gigawatt-hours, so a figure beyond that is not one this program sent.
    if (!energy.isDouble() || !std::isfinite(energy.toDouble()) || energy.toDouble() < 0 || energy.toDouble() > kMostEnergyKwh)
        return std::nullopt;
    return energy.toDouble();
}

bool isMonitorId(const QString& text)
{
    // No "/", "+" or "#" gets through: a slash would add a topic level, and the other two are MQTT
    // wildcards.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return form.match(text).hasMatch();
}

bool isDiscoveryPrefix(const QString& text)
{
    // Levels are joined by single slashes: "home/ha" passes, while "/ha", "ha/" and "home//ha" do
    // not.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]+(/[A-Za-z0-9_-]+)*$"));
    return text.size() <= 128 && form.match(text).hasMatch();
}

QJsonObject monitorDevice(const QString& monitor, const QString& version) { return deviceOf(monitor, version); }

// Gives three configs per circuit and then one for the line, so two circuits make seven and a
// folder without circuits still makes one.
std::vector<Retained> discoveryConfigs(const FolderState& state, const QString& prefix, const QString& version)
{
    const QString& monitor = state.monitor;
    std::vector<Retained> configs;
    for (const CircuitState& circuit : state.circuits) {
        // The name is for display alone. The ids below use the unit, so a renamed circuit remains
        // the same entity.
        const QString circuitName = circuit.name.isEmpty() ? QStringLiteral("Circuit %1").arg(circuit.unit) : circuit.name;
        for (const Kind& kind : kKinds) {
            // Monitor "main", unit 3 and power give "main_3_power". The chained arg() calls would
            // also fill a "%2" inside the monitor id, which is one reason an id may hold no "%".
            const QString objectId = QStringLiteral("%1_%2_%3").arg(monitor).arg(circuit.unit).arg(QLatin1String(kind.id));
            QJsonArray availability{availabilityOn(statusTopic(monitor))};
            QJsonObject config{
                {QStringLiteral("name"), circuitName + QLatin1Char(' ') + QLatin1String(kind.label)},
                {QStringLiteral("unique_id"), QStringLiteral("corvane_") + objectId},
                {QStringLiteral("state_topic"), QString::fromUtf8(circuitStateTopic(monitor, circuit.unit))},
                {QStringLiteral("value_template"), QStringLiteral("{{ value_json.%1 }}").arg(QLatin1String(kind.field))},
                {QStringLiteral("device_class"), QLatin1String(kind.deviceClass)},
                {QStringLiteral("state_class"), QLatin1String(kind.stateClass)},
                {QStringLiteral("unit_of_measurement"), QLatin1String(kind.unit)},
                {QStringLiteral("device"), deviceOf(monitor, version)},
                {QStringLiteral("origin"), originOf(version)},
                {QStringLiteral("qos"), 1},
            };
            if (kind.followsLine) {
                // A reading is only current while the line brings readings.
                QJsonObject line{{QStringLiteral("topic"), QString::fromUtf8(lineTopic(monitor))},
                                 {QStringLiteral("value_template"),
                                  QStringLiteral("{{ 'online' if value == 'up' else 'offline' }}")}};
                // The template yields Home Assistant's default availability payloads, so this
                // entry needs no payload keys of its own.
                availability.append(line);
                // With "all", both the status and the line topic must say online; the default mode
                // would go by whichever spoke last.
                config.insert(QStringLiteral("availability_mode"), QStringLiteral("all"));
            }
            config.insert(QStringLiteral("availability"), availability);
            configs.push_back({(prefix + QStringLiteral("/sensor/") + objectId + QStringLiteral("/config")).toUtf8(),
                               QJsonDocument(config).toJson(QJsonDocument::Compact)});
        }
    }
    // The line sensor reads ON for "up" and OFF for any other text. Its availability rests on the
    // status topic alone: tied to the line as well, it would turn unavailable just when it should
    // show OFF.
    const QString lineId = monitor + QStringLiteral("_line");
    const QJsonObject line{
        {QStringLiteral("name"), QStringLiteral("Line")},
        {QStringLiteral("unique_id"), QStringLiteral("corvane_") + lineId},
        {QStringLiteral("state_topic"), QString::fromUtf8(lineTopic(monitor))},
        {QStringLiteral("value_template"), QStringLiteral("{{ 'ON' if value == 'up' else 'OFF' }}")},
        {QStringLiteral("payload_on"), QStringLiteral("ON")},
        {QStringLiteral("payload_off"), QStringLiteral("OFF")},
        {QStringLiteral("device_class"), QStringLiteral("connectivity")},
        {QStringLiteral("availability"), QJsonArray{availabilityOn(statusTopic(monitor))}},
        {QStringLiteral("device"), deviceOf(monitor, version)},
        {QStringLiteral("origin"), originOf(version)},
        {QStringLiteral("qos"), 1},
    };
    configs.push_back({(prefix + QStringLiteral("/binary_sensor/") + lineId + QStringLiteral("/config")).toUtf8(),
                       QJsonDocument(line).toJson(QJsonDocument::Compact)});
    return configs;
}

} // namespace corvane
