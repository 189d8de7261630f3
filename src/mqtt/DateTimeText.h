#pragma once
// The time of a reading as the published state writes it.
#include <QByteArray>
#include <QDateTime>

namespace corvane {

// The date-time in ISO 8601 with its offset from UTC ("2026-12-25T22:17:39+01:00", "Z" for
// none), as QDateTime::toString(Qt::ISODate) gives it; empty for an invalid one.
QByteArray isoDateTimeText(const QDateTime& when);

} // namespace corvane
