#pragma once
// What the evaluator tells: a rule's alert fired or cleared, when, and the figure behind it.
#include "alerts/AlertRule.h"

#include <QDateTime>
#include <QString>

namespace corvane {

enum class AlertChange { Fired, Cleared };

struct AlertEvent {
    AlertChange change = AlertChange::Fired;
    AlertRule rule;
    QDateTime time;      // on the records' clock for above/below/today, the program's for no data
    double figure = 0;   // the value behind it, in figureUnit
    QString figureUnit;  // "W", "kWh", "" (a cost in currency units) or "s" (no data: seconds without a reading)
    QString what;        // what happened, e.g. "circuit 3 above 1500 W for 10 min"
    QString figureText;  // the figure as written in the journal, e.g. "1623 W"
};

// An alert that is on now, for the page and for a publisher that (re)connects.
struct ActiveAlert {
    AlertRule rule;
    QDateTime since;
    double figure = 0;
    QString figureUnit;
    QString what;
    QString figureText;
};

} // namespace corvane
