#pragma once
// Reads one daily log the way the recall pass reads it (same reader, same display
// values, same energy arithmetic) and gives what each unit used that day, next to the
// energy of the time the logging actually covered. A day is read on its own, so several
// can be read at once; joining a day to the one before is done when they are added up.
#include "core/Calibration.h"
#include "recall/LogFileLines.h"
#include "recall/RecordTaking.h"
#include "report/LoggedTime.h"
#include "report/Tariff.h"

#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

// The calibration and price a report reads the logs with.
struct ReportSettings {
    Calibration calibration;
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

// Longest interval between two records of a unit that still counts as logged; a longer
// one is a gap in the logging.
constexpr double kLongestLoggedMinutes = 10;

struct DayReading {
    enum class Outcome { Read, Missing, Failed };
    Outcome outcome = Outcome::Missing;
    QString problem; // why it failed

    // Every costed record in log order, so that a period adds them up in the order a
    // recall pass over the same days does, and its sums are the window's to the last bit.
    struct Priced {
        double kwHours;
        double cost;
        int unit;
    };
    std::vector<Priced> priced;
    // Per unit: hasRecords and the logged figures of the intervals inside the day.
    UnitEnergies logged;
    // The minutes of the day any unit read was logged.
    LoggedTime covered;
    // Per unit, its first and last counted record, where the day joins its neighbours.
    struct Counted {
        double minute;
        double displayValue;
    };
    std::array<std::optional<Counted>, 16> first;
    std::array<std::optional<Counted>, 16> last;
};

class DayEnergy {
public:
    DayEnergy(const ReportSettings& settings, const Tariff* tariff, const std::array<bool, 16>& units);

    // Reads the log at `path`, the log of `date`.
    DayReading read(const QString& path, const QDate& date);

    // Adds the logged energy of display value v held from minute `from` to minute `to` of
    // `date` when that interval is one the logging covered. `from` may lie before
    // midnight, for an interval that joins the day before. True when it was added.
    bool addLogged(UnitEnergy& unit, const QDate& date, double v, double from, double to);

private:
    ReportSettings m_settings;
    RecordSettings m_taken; // the units read, the calibration and the cost, as a pass takes them
    const Tariff* m_tariff;
    LogFileLines m_file;
    RecordTaking m_taking;
};

} // namespace corvane
