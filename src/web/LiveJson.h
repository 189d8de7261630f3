#pragma once
// The JSON texts of a snapshot: the whole of /api/v1/live, the alerts, and the small
// events the event stream sends. Times are ISO 8601 with their offset from UTC.
#include "web/WebSnapshot.h"

#include <QByteArray>
#include <QJsonObject>

namespace corvane {

// "2025-02-10T20:33:07+01:00"; null for a time that is not valid.
QJsonValue isoTimeOf(const QDateTime& time);

QJsonObject circuitJson(const CircuitState& circuit);

// {"monitor", "time", "today", "currency", "line", "line_text", "circuits": [...], "alerts": [...]}
QByteArray liveJson(const WebSnapshot& snapshot);
// {"alerts": [{"name", "text", "since"}]}
QByteArray alertsJson(const WebSnapshot& snapshot);

// The event stream's data lines: a circuit after a new reading, the line after a change.
QByteArray readingEventJson(const FolderState& state, const CircuitState& circuit);
QByteArray lineEventJson(const FolderState& state);

} // namespace corvane
