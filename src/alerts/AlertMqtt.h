#pragma once
// Alerts into an MQTT broker, through whatever client the program has: each rule's retained
// state ON/OFF and its Home Assistant binary_sensor, and an event for each alert fired or
// cleared. The ids of rules taken out of the file are withdrawn (their retained state and
// discovery emptied), so Home Assistant removes them. publishAll() sends everything again,
// for a broker that came back (it may have lost its retained messages) and for Home
// Assistant announcing itself.
#include "alerts/AlertSink.h"

#include <QJsonObject>

#include <functional>

namespace corvane {

class AlertMqtt final : public AlertSink {
public:
    // publish(topic, payload, retained): the client's publish, at QoS 1.
    using Publish = std::function<void(const QString& topic, const QByteArray& payload, bool retained)>;

    AlertMqtt(QString monitor, QString haPrefix, QJsonObject device, Publish publish);

    void rulesInForce(const AlertRules& rules, const std::vector<ActiveAlert>& active) override;
    void alert(const AlertEvent& event) override;
    void publishAll();

private:
    void publishRule(const AlertRule& rule);

    QString m_monitor, m_haPrefix;
    QJsonObject m_device;
    Publish m_publish;
    AlertRules m_rules;
    QStringList m_on; // ids of the alerts on
};

} // namespace corvane
