#pragma once
// The tooltips of the recall window's cost legend and total. The window counts a
// circuit's first reading of a day from midnight; these say so beside the money, and give
// the energy and hours the logging covered and what that energy costs at the same price
// (the figures corvane-report gives for the same days), so a day whose logging began in
// the evening shows why its cost is that of a whole day.
#include "report/DayEnergy.h"

#include <QString>

namespace corvane {

// "3 h 26 min", "8 min": whole minutes.
QString loggedDurationText(double hours);

// For one circuit: its name ("Unit 3" without one), then the counted and the logged figures.
QString unitCostTip(int unit, const QString& name, const UnitEnergy& energy, const QString& currency);

// For the total: the figures of all circuits, the logged hours those that any circuit was logged.
QString totalCostTip(const UnitEnergy& total, const QString& currency);

} // namespace corvane
