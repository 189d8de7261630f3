#pragma once
// Which days of a report's range have a daily log, from one listing of the folder, and
// the stretches of days that have none: a range of centuries costs what its logs cost,
// not what its calendar does.
#include "logfile/LogListing.h"

#include <QDate>
#include <QString>
#include <vector>

namespace corvane {

// Days first to last, both included.
struct DayRun {
    QDate first;
    QDate last;
};

// The days from first to last whose log ("MainsMM-DD-YYYY.txt") the listing holds, in date order.
std::vector<QDate> loggedDaysIn(const LogListing& listing, const QDate& first, const QDate& last);

// The stretches of first..last that hold none of `present` (in date order, all in range).
std::vector<DayRun> daysWithout(const std::vector<QDate>& present, const QDate& first, const QDate& last);

qint64 dayCount(const std::vector<DayRun>& runs);

// "01-02-2025, 01-05-2025 to 01-09-2025": the first `most` stretches, then how many more.
QString dayRunsText(const std::vector<DayRun>& runs, std::size_t most);

} // namespace corvane
