/*
 * Builds the topics and JSON payloads under which alerts are published, and the list of those now
 * active. The functions keep no state and send nothing; the caller does the publishing. The
 * discovery payload names the state topic and the ON and OFF words that the other functions
 * produce, so these must change together.
 */
#include "alerts/AlertMessages.h"

#include "alerts/AlertText.h"

#include <QJsonDocument>

namespace corvane {

namespace {

// A local time would be written without its offset, so it is first turned into one with a fixed
// offset, such as +01:00.
QString isoTime(const QDateTime& time) { return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate); }

} // namespace

// The two special circuit values are tested first, as they would otherwise go out as plain
// numbers.
QString alertCircuitWord(const AlertRule& rule)
{
    if (rule.circuit == kWholeLine)
        return QStringLiteral("line");
    if (rule.circuit == kTotalCircuit)
        return QStringLiteral("total");
    return QString::number(rule.circuit);
}

QString alertStateTopic(const QString& monitor, const QString& id)
{
    // Both values are filled in by one arg() call, so a percent sign and digit within monitor is
    // not taken for a placeholder.
    return QStringLiteral("corvane/%1/alert/%2").arg(monitor, id);
}

QString alertEventTopic(const QString& monitor) { return QStringLiteral("corvane/%1/event").arg(monitor); }

QString alertDiscoveryTopic(const QString& haPrefix, const QString& monitor, const QString& id)
{
    return QStringLiteral("%1/binary_sensor/%2_alert_%3/config").arg(haPrefix, monitor, id);
}

// Must stay equal to payload_on and payload_off in alertDiscoveryPayload(), or a subscriber would
// not recognise the state.
QByteArray alertStatePayload(bool on) { return on ? QByteArrayLiteral("ON") : QByteArrayLiteral("OFF"); }

QByteArray alertDiscoveryPayload(const AlertRule& rule, const QString& monitor, const QJsonObject& device)
{
    QJsonObject config;
    config.insert(QStringLiteral("name"), rule.name);
    // The monitor is part of the id, so two monitors with an alert of the same name do not
    // collide.
    config.insert(QStringLiteral("unique_id"), QStringLiteral("%1_alert_%2").arg(monitor, rule.id));
    config.insert(QStringLiteral("object_id"), QStringLiteral("%1_alert_%2").arg(monitor, rule.id));
    config.insert(QStringLiteral("device_class"), QStringLiteral("problem"));
    config.insert(QStringLiteral("state_topic"), alertStateTopic(monitor, rule.id));
    config.insert(QStringLiteral("payload_on"), QStringLiteral("ON"));
    config.insert(QStringLiteral("payload_off"), QStringLiteral("OFF"));
    // One status topic serves all alerts of a monitor, so they become unavailable together.
    config.insert(QStringLiteral("availability_topic"), QStringLiteral("corvane/%1/status").arg(monitor));
    config.insert(QStringLiteral("payload_available"), QStringLiteral("online"));
    config.insert(QStringLiteral("payload_not_available"), QStringLiteral("offline"));
    config.insert(QStringLiteral("device"), device);
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}

QByteArray alertEventPayload(const AlertEvent& event)
{
    QJsonObject json;
    json.insert(QStringLiteral("type"), QStringLiteral("alert"));
    json.insert(QStringLiteral("state"), event.change == AlertChange::Fired ? QStringLiteral("fired") : QStringLiteral("cleared"));
    json.insert(QStringLiteral("id"), event.rule.id);
    json.insert(QStringLiteral("name"), event.rule.name);
    json.insert(QStringLiteral("circuit"), alertCircuitWord(event.rule));
    // Goes out as an unrounded number, unlike the command's environment, where 1623.4 W becomes
    // 1623; the unit beside it is empty for a cost.
    json.insert(QStringLiteral("figure"), event.figure);
    json.insert(QStringLiteral("unit"), event.figureUnit);
    json.insert(QStringLiteral("what"), event.what);
    json.insert(QStringLiteral("text"), alertSentence(event));
    json.insert(QStringLiteral("time"), isoTime(event.time));
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// Gives for example "circuit 3 above 1500 W for 10 min (1623 W)", with the figure from when the
// alert fired, not the present one.
QString activeAlertText(const ActiveAlert& alert) { return alert.what + QStringLiteral(" (") + alert.figureText + QLatin1Char(')'); }

QJsonArray activeAlertsJson(const std::vector<ActiveAlert>& active)
{
    // With no active alert this stays an empty array, not null, and otherwise it keeps the order
    // of the input.
    QJsonArray list;
    for (const ActiveAlert& alert : active) {
        QJsonObject json;
        json.insert(QStringLiteral("id"), alert.rule.id);
        json.insert(QStringLiteral("name"), alert.rule.name);
        json.insert(QStringLiteral("circuit"), alertCircuitWord(alert.rule));
        json.insert(QStringLiteral("since"), isoTime(alert.since));
        json.insert(QStringLiteral("what"), alert.what);
        json.insert(QStringLiteral("figure"), alert.figure);
        json.insert(QStringLiteral("unit"), alert.figureUnit);
        json.insert(QStringLiteral("text"), activeAlertText(alert));
        list.append(json);
    }
    return list;
}

} // namespace corvane
