#pragma once
// JSON text written straight into a byte array, for the payloads published at every reading:
// the same bytes QJsonDocument writes (compact), without building a document first.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace corvane {

// A JSON string: '"', '\\' and the control characters escaped, the rest as UTF-8.
void appendJsonString(QByteArray& out, const QString& text);
// A JSON number as QJsonDocument writes a double: a whole number within 2^53 without a
// fraction, any other in its shortest form; null when it is not finite.
void appendJsonNumber(QByteArray& out, double value);
// The date-time in ISO 8601 with its offset from UTC ("2026-12-25T22:17:39+01:00", "Z" for
// none), as QDateTime::toString(Qt::ISODate) gives it; empty for an invalid one.
QByteArray isoDateTimeText(const QDateTime& when);

} // namespace corvane
