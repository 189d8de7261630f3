#pragma once
// Where a followed folder is published, under corvane/<monitor>/:
//   status                  "online"; "offline" as the retained last will (QoS 1)
//   line                    "up", "waiting", "no-data", "idle" (retained)
//   circuit/<unit>/state    the circuit's JSON state (retained, QoS 1)
// and the Home Assistant discovery configs under <prefix>/sensor/<monitor>_<unit>_<kind>/config
// and <prefix>/binary_sensor/<monitor>_line/config (retained). A monitor id holds only
// [a-zA-Z0-9_-], so it can stand in a topic and in a discovery object id as it is.
#include "follow/FolderState.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace corvane {

QByteArray statusTopic(const QString& monitor);
QByteArray lineTopic(const QString& monitor);
QByteArray circuitStateTopic(const QString& monitor, int unit);
QByteArray circuitStatePattern(const QString& monitor); // every circuit's state topic
// The unit a circuit state topic of this monitor names; 0 for any other topic.
int unitOfStateTopic(const QString& monitor, const QByteArray& topic);
QByteArray homeAssistantStatusTopic(const QString& prefix);

// {"power_w", "current_a", "energy_kwh", "today_kwh", "today_cost", "last_reading", "name"}.
QByteArray circuitStatePayload(const CircuitState& circuit);
// The energy_kwh of a state payload, if it has one from 0 to kMostEnergyKwh.
constexpr double kMostEnergyKwh = 1e7;
std::optional<double> energyOfStatePayload(const QByteArray& payload);

// Whether a text may be a monitor id (and a discovery prefix: the same letters, and '/').
bool isMonitorId(const QString& text);
bool isDiscoveryPrefix(const QString& text);

struct Retained {
    QByteArray topic;
    QByteArray payload;
};

// Every discovery config of the folder's state: energy, power and current per circuit, and
// the line's connectivity sensor.
// The Home Assistant device of a monitor, shared by every entity it publishes (its circuits'
// sensors, the line, the alerts).
QJsonObject monitorDevice(const QString& monitor, const QString& version);

std::vector<Retained> discoveryConfigs(const FolderState& state, const QString& prefix, const QString& version);

} // namespace corvane
