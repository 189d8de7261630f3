#pragma once
// Today's three-letter weekday for the date line, by the key-value rule for 2000..2099
// (the century folded into the month keys).
#include "core/Clock.h"
#include "core/CorvaneModule.h"

#include <QString>
#include <array>

namespace corvane {

// "Sun", "Mon", ... "Sat", index 0..6.
std::array<QString, 7> standardDayNames();

// The weekday of a date text mm-dd-yyyy, read by the leading numbers of its month
// (characters 1-2), day (4-7, stopping at the hyphen) and year within the century
// (the last two characters). A month outside 1..12 names no day: empty text.
QString dayNameOf(const QString& dateText, const std::array<QString, 7>& dayNames);

// Writes module.DayName for the clock's date, from module.DayNames.
void FindDayName(CorvaneModule& module, const Clock& clock);

} // namespace corvane
