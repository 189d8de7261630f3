#pragma once
// JSON text written straight into a byte array, for payloads and reports too many or too large
// to build a QJsonDocument for first: the same bytes that document writes.
#include <QByteArray>
#include <QString>

namespace corvane {

// A JSON string: '"', '\\' and the control characters escaped, the rest as UTF-8.
void appendJsonString(QByteArray& out, const QString& text);
// A JSON number as QJsonDocument writes a double: a whole number within 2^53 without a
// fraction, any other in its shortest form; null when it is not finite.
void appendJsonNumber(QByteArray& out, double value);

} // namespace corvane
