#include "web/LiveJson.h"

#include "report/ReportPeriod.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace corvane {

QJsonValue isoTimeOf(const QDateTime& time)
{
    if (!time.isValid())
        return QJsonValue();
    // A local time written with its offset, so a reader elsewhere knows the instant.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

QJsonObject circuitJson(const CircuitState& circuit)
{
    QJsonObject object;
    object.insert(QStringLiteral("unit"), circuit.unit);
    object.insert(QStringLiteral("name"), circuit.name);
    object.insert(QStringLiteral("power_w"), circuit.powerW);
    object.insert(QStringLiteral("current_a"), circuit.currentA);
    object.insert(QStringLiteral("energy_kwh"), circuit.energyKwh);
    object.insert(QStringLiteral("today_kwh"), circuit.todayKwh);
    object.insert(QStringLiteral("today_cost"), circuit.todayCost);
    object.insert(QStringLiteral("last_reading"), circuit.hasReading ? isoTimeOf(circuit.lastReading) : QJsonValue());
    return object;
}

namespace {

QJsonArray alertsArray(const WebSnapshot& snapshot)
{
    QJsonArray alerts;
    for (const WebAlert& alert : snapshot.alerts) {
        QJsonObject object;
        object.insert(QStringLiteral("name"), alert.name);
        object.insert(QStringLiteral("text"), alert.text);
        object.insert(QStringLiteral("since"), isoTimeOf(alert.since));
        alerts.append(object);
    }
    return alerts;
}

QByteArray compact(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

} // namespace

QByteArray liveJson(const WebSnapshot& snapshot)
{
    const FolderState& state = snapshot.state;
    QJsonObject top;
    top.insert(QStringLiteral("monitor"), state.monitor);
    top.insert(QStringLiteral("time"), isoTimeOf(state.time));
    top.insert(QStringLiteral("today"), snapshot.today.isValid() ? QJsonValue(dateTextOf(snapshot.today)) : QJsonValue());
    top.insert(QStringLiteral("currency"), snapshot.currency);
    top.insert(QStringLiteral("line"), folderLineWord(state.line));
    top.insert(QStringLiteral("line_text"), state.lineText);
    QJsonArray circuits;
    for (const CircuitState& circuit : state.circuits)
        circuits.append(circuitJson(circuit));
    top.insert(QStringLiteral("circuits"), circuits);
    top.insert(QStringLiteral("alerts"), alertsArray(snapshot));
    return compact(top);
}

QByteArray alertsJson(const WebSnapshot& snapshot)
{
    QJsonObject top;
    top.insert(QStringLiteral("alerts"), alertsArray(snapshot));
    return compact(top);
}

QByteArray readingEventJson(const FolderState& state, const CircuitState& circuit)
{
    QJsonObject object = circuitJson(circuit);
    object.insert(QStringLiteral("time"), isoTimeOf(state.time));
    return compact(object);
}

QByteArray lineEventJson(const FolderState& state)
{
    QJsonObject object;
    object.insert(QStringLiteral("line"), folderLineWord(state.line));
    object.insert(QStringLiteral("line_text"), state.lineText);
    object.insert(QStringLiteral("time"), isoTimeOf(state.time));
    return compact(object);
}

} // namespace corvane
