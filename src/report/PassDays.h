#pragma once
// The days a recall pass reads, as dates, so its rows can be written in the report's
// form: the same first file and date stepping as the pass, with the names that stand for
// no real day (the 30th of February the stepping tries, a date typed another way) left
// out, as the pass finds no log under them.
#include "recall/DateSelection.h"

#include <QDate>
#include <vector>

namespace corvane {

std::vector<QDate> passDays(DateMode mode, const QString& today, const DateBoxes& boxes);

// A pass from a mistyped date can step through centuries of names; the days are counted
// no further than this.
constexpr int kMostPassSteps = 40000;

} // namespace corvane
