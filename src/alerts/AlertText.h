#pragma once
// How alerts are written for people: figures, durations and the journal line.
#include "alerts/AlertEvent.h"

#include <QString>

namespace corvane {

QString powerText(double watts);       // "1623 W"
QString energyText(double kwh);        // "12.004 kWh"
QString costText(double cost);         // "3.51"
QString durationText(qint64 ms);       // "10 min", "2 h", "1 h 30 min", "45 s"

// A name or text from the folder as it may stand on one journal line: control characters,
// line and paragraph separators and the bidirectional overrides and isolates (which could
// make a line read otherwise than it is) are written as \u{XXXX}.
QString journalSafe(const QString& text);

// "12-18-2007 14:15:40 Alert Kettle left on: circuit 3 above 1500 W for 10 min (1623 W)"
// "12-18-2007 14:21:02 Alert cleared Kettle left on: circuit 3 back below 1425 W (1380 W)"
QString alertJournalLine(const AlertEvent& event);

// The journal line's text after the time: "Alert Kettle left on: ..." (for a notification
// or a command's CORVANE_ALERT_TEXT).
QString alertSentence(const AlertEvent& event);

} // namespace corvane
