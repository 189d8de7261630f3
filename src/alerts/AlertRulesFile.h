#pragma once
// Reading CorvaneAlerts.txt (and the circuit names its rules may use) from a data folder,
// under the rules every small file of the folder is read by: only a regular file (or a link
// to one), at most kAlertsFileLimit bytes.
#include "alerts/AlertRules.h"

#include <QString>

namespace corvane {

struct AlertRulesRead {
    enum class Status { Ok, Missing, Failed };
    Status status = Status::Missing;
    AlertRules rules;   // Ok: the rules; Missing: none
    QByteArray bytes;   // the file as read (Ok, or Failed on a malformed line)
    QString problem;    // Failed: "CorvaneAlerts.txt:3: what is wrong" or "CorvaneAlerts.txt: not a regular file"
};

// The names of CorvaneCircuits.txt in folder; none when it is missing or unreadable (a rule
// that uses a name then says the name is unknown).
CircuitNames circuitNamesIn(const QString& folder);

AlertRulesRead readAlertRules(const QString& folder);

// The rules of bytes already read, with the folder's circuit names.
AlertRulesRead alertRulesOf(const QByteArray& bytes, const CircuitNames& names);

} // namespace corvane
