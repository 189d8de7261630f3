#pragma once
// The followed folder as Prometheus text exposition (format 0.0.4), in base units:
// watts, amperes, joules (a counter: the follower's energy never falls) and seconds since
// the epoch. Every series carries the monitor's id; a circuit's carries its unit number.
#include "web/WebSnapshot.h"

#include <QByteArray>

namespace corvane {

// The text's media type, as scrapers ask for it.
inline const char* metricsContentType() { return "text/plain; version=0.0.4; charset=utf-8"; }

QByteArray metricsText(const WebSnapshot& snapshot, const QString& version);

// A label value as the format writes it: backslash, double quote and line feed escaped.
QString metricsLabelValue(const QString& value);

} // namespace corvane
