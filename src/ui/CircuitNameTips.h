#pragma once
// Circuit names on the windows, from the optional CorvaneCircuits.txt: as tooltips on the
// legend labels of both windows and after the unit number in the recall window's unit
// list. A unit without a name, or a run without the file, keeps everything as it was.
#include "report/CircuitNames.h"

namespace corvane {

class MainWindow;
class RecallWindow;

// The names in the working folder's CorvaneCircuits.txt; lines that cannot be read name
// nothing, and a missing or unusable file names no unit.
CircuitNames loadCircuitNames(const QString& folder);

// Tooltips on the main window's legend labels Label1(u) and Label1(16 + u), units 1..15.
void showCircuitNames(MainWindow& window, const CircuitNames& names);
// Tooltips on the recall window's legend labels Label1(16 + u), and the name after
// "Unit  u" in the rows of its unit list List1.
void showCircuitNames(RecallWindow& window, const CircuitNames& names);

} // namespace corvane
