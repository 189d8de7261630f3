#pragma once
// The records of the day being followed, taken one line at a time exactly as corvane-report
// reads a day for its logged energy (DayEnergy): through the one record-taking path
// (RecordTaking) and the report's interval rule, so today's figures here are the report's
// logged_kwh and tariff cost for today. This is the one place the follower takes a record.
#include "recall/RecordTaking.h"
#include "report/DayEnergy.h"
#include "report/Tariff.h"

#include <QDate>
#include <QDateTime>

#include <array>
#include <optional>
#include <utility>

namespace corvane {

using CountedRecords = std::array<std::optional<DayReading::Counted>, 16>; // by unit 1..15

struct FollowedRecord {
    int unit = 0;
    bool drawn = false; // false: the record moved the unit's figures but gives no reading
    double amps = 0;    // as the recall costing counts the reading
    double powerW = 0;
    QDateTime time;     // the record's own date and time, in local time (carrying its offset)
};

class FollowedDay {
public:
    // dayBefore: the last counted record of each unit on the day before, when that day was
    // read; a first record within ten minutes of it joins the days.
    FollowedDay(const ReportSettings& settings, const Tariff* tariff, const QDate& date, const CountedRecords& dayBefore);

    // Takes one line of the day's log (without its line end); nothing for a line that is
    // no record.
    std::optional<FollowedRecord> take(const char* begin, const char* end);
    // The log is read again from its start.
    void restart();

    const QDate& date() const { return m_date; }
    // Per unit: hasRecords, loggedKwHours, tariffCost of the day so far.
    const UnitEnergy& unit(int u) const { return m_logged[std::size_t(u)]; }
    // The last counted record of each unit, for the next day to join.
    const CountedRecords& last() const { return m_last; }

private:
    const QDateTime& localTime(const std::pair<QDate, QTime>& dateTime);

    RecordSettings m_taken; // every unit, the calibration and the cost, as the report takes them
    QDate m_date;
    CountedRecords m_dayBefore;
    DayEnergy m_arithmetic; // addLogged: the report's interval rule
    RecordTaking m_taking;
    UnitEnergies m_logged;
    CountedRecords m_last;
    std::pair<QDate, QTime> m_timeOf; // the last record's date and time as written
    QDateTime m_time;                 // and the instant they stand for
};

} // namespace corvane
