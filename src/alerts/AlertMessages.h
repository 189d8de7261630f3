#pragma once
// Alerts in the network's forms: MQTT topics and payloads, Home Assistant discovery, and the
// JSON of the web page's active alerts. Pure text; the publishers send it.
#include "alerts/AlertEvent.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <vector>

namespace corvane {

// corvane/<monitor>/alert/<id>: "ON" or "OFF", retained.
QString alertStateTopic(const QString& monitor, const QString& id);
// corvane/<monitor>/event: one JSON object for every alert fired or cleared, not retained.
QString alertEventTopic(const QString& monitor);
// <prefix>/binary_sensor/<monitor>_alert_<id>/config, retained.
QString alertDiscoveryTopic(const QString& haPrefix, const QString& monitor, const QString& id);

QByteArray alertStatePayload(bool on);

// A Home Assistant binary_sensor of device_class problem, named after the rule, on the
// monitor's device (the publisher's own device object, so every entity of a monitor is one
// device) and available while the monitor's status is online.
QByteArray alertDiscoveryPayload(const AlertRule& rule, const QString& monitor, const QJsonObject& device);

// {"type":"alert","state":"fired"|"cleared","id","name","circuit","figure","unit","what","text","time"}
QByteArray alertEventPayload(const AlertEvent& event);

// What an alert in force says, with its figure: "Kettle above 1500 W for 10 min (2150 W)".
QString activeAlertText(const ActiveAlert& alert);

// [{"id","name","circuit","since","what","figure","unit","text"}], for the web page and its API.
QJsonArray activeAlertsJson(const std::vector<ActiveAlert>& active);

// "3", "total" or "line".
QString alertCircuitWord(const AlertRule& rule);

} // namespace corvane
