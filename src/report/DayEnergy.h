#pragma once
// Reads one daily log the way the recall pass reads it (same reader, same display
// values, same energy arithmetic) and adds what each unit used to a report's totals,
// next to the energy of the time the logging actually covered.
#include "recall/LogFileLines.h"
#include "recall/LogLineReader.h"
#include "recall/RecallTrace.h"
#include "recall/RecordEnergy.h"
#include "report/Tariff.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

namespace corvane {

// The calibration and price a report reads the logs with.
struct ReportSettings {
    double biasValue = -410;
    double multiplyValue = 1;
    double voltsRms = 240;
    double kwHrCost = 1; // hundredths of the currency per kW/Hr
};

// What one unit used over a period.
struct UnitEnergy {
    bool hasRecords = false;
    double kwHours = 0;       // as the recall pass counts it: the first record from midnight
    double cost = 0;          // as the recall window prices it, record by record
    double loggedKwHours = 0; // over the intervals the logging covered
    double loggedHours = 0;
    double tariffCost = 0;    // the logged energy at the tariff (or the flat cost)
};
using UnitEnergies = std::array<UnitEnergy, 16>; // by unit number 1..15

// Each unit's last counted minute in a day, which the next day's first record joins up to
// when the logging ran on over midnight.
using DayTail = std::array<std::optional<double>, 16>;

// Longest interval between two records of a unit that still counts as logged; a longer
// one is a gap in the logging.
constexpr double kLongestLoggedMinutes = 10;

class DayEnergy {
public:
    enum class Outcome { Read, Missing, Failed };

    DayEnergy(const ReportSettings& settings, const Tariff* tariff);

    // Which units are read (by unit number); all of them unless told otherwise.
    void setUnits(const std::array<bool, 16>& units) { m_units = units; }

    // Reads the log at `path`, the log of `date`, adding to `into`. `before` is the tail
    // of the day before, when that day's log was read. Leaves this day's tail in `tail`.
    Outcome read(const QString& path, const QDate& date, const DayTail* before, UnitEnergies& into, DayTail& tail);

    // Why the last read failed.
    QString problem() const { return m_problem; }

private:
    void take(const DrawnRecord& drawn, const QDate& date, UnitEnergy& unit, std::optional<double>& last);

    ReportSettings m_settings;
    const Tariff* m_tariff;
    std::array<bool, 16> m_units;
    LogFileLines m_file;
    LogLineReader m_reader;
    RecallTrace m_trace;
    RecordEnergy m_energy;
    QString m_problem;
};

} // namespace corvane
