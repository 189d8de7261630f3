#pragma once
// "CorvaneAlerts.txt": one rule a line, "NAME: CONDITION", blank lines and text after '#'
// passed over. UTF-8; LF or CR LF line ends.
//
//   Kettle left on: 3 above 1500 W for 10 min
//   Freezer stopped: Freezer below 40 W for 2 h     (a circuit by its CorvaneCircuits.txt name)
//   Budget: total today above 8 kWh
//   Dear day: total today above 3.50                (a bare number: a cost in currency units)
//   Quiet line: no data for 5 min
//
// A circuit is its unit number 1..15, its name, or "total" (every circuit). Powers in W or
// kW, energies in kWh or Wh, durations in s, min or h. Keywords and units are read without
// regard to case.
#include "alerts/AlertRule.h"
#include "report/CircuitNames.h"
#include "report/LineError.h"

#include <QByteArray>
#include <variant>
#include <vector>

namespace corvane {

// Largest file read, as for the circuit names: a few hundred rules fit in a few kilobytes.
constexpr qint64 kAlertsFileLimit = 64 * 1024;
constexpr std::size_t kMostAlertRules = 200;
constexpr int kMaxAlertNameLength = 60;
// Longest duration a rule can wait for.
constexpr qint64 kLongestAlertDurationMs = 31LL * 24 * 3600 * 1000;

using AlertRules = std::vector<AlertRule>;

// The rules in file order, or the first line that could not be read. Circuit names are
// looked up in names (without regard to case).
std::variant<AlertRules, LineError> parseAlertRules(const QByteArray& text, const CircuitNames& names);

} // namespace corvane
