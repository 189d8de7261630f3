#pragma once
// The energy a drawn record stands for and its price: the record's display value held
// from the unit's previous drawn minute up to its own. The recall pass's cost account and
// the energy reports both price records through this one class, so a report's cost of a
// day is, to the cent, what the recall window shows for it.
#include <array>
#include <limits>
#include <optional>

namespace corvane {

struct RecordEnergyValue {
    double kwHours = 0; // kW/Hr
    double cost = 0;    // in currency units
};

class RecordEnergy {
public:
    RecordEnergy();

    // Display value v held from minute p to minute m, at voltsRms, with kwHrCost
    // hundredths of the currency per kW/Hr. Nothing when m lies before p.
    std::optional<RecordEnergyValue> record(double v, double m, double p, double voltsRms, double kwHrCost);

    // The parts of the arithmetic, for callers that split an interval (the reports price
    // the part of an interval that falls in each tariff band).
    // The energy accounting's own conversion of a display value: whole milliamps, in amps.
    double amps(double v);
    // The minutes from p to m in hours.
    double hours(double m, double p) const;
    // kW/Hr at amps for hours.
    static double kwHours(double amps, double hours, double voltsRms) { return hours * (voltsRms * amps) / 1000; }

private:
    // Loads hold steady, so the same few values come again and again; a pass prices
    // millions of records.
    struct AmpsEntry {
        double v;
        double amps;
    };
    std::array<AmpsEntry, 1024> m_amps;
    std::array<double, 1441> m_hours; // whole minutes 0..1440 in hours
    double m_rateOf = std::numeric_limits<double>::quiet_NaN();
    double m_rate = 0;
};

// The same arithmetic without the remembered parts: one record's cost.
std::optional<double> recordCost(double v, double m, double p, double voltsRms, double kwHrCost);

} // namespace corvane
