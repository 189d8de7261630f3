#pragma once
// The energy each drawn record stands for and what it costs, added up per unit over a
// recall pass, and the money texts the legend and the total show.
#include "core/CorvaneModule.h"

#include <QString>
#include <array>
#include <limits>
#include <optional>

namespace corvane {

// The cost of one drawn record in currency units: display value v held from the unit's
// previous drawn minute p up to minute m, at voltsRms, with kwHrCost hundredths of the
// currency per kW/Hr. Nothing when m lies before p.
std::optional<double> recordCost(double v, double m, double p, double voltsRms, double kwHrCost);

// Two decimals, cut not rounded: 1.296 -> "1.29", 0 -> "0.00". A negative amount is
// written as "-" and the text of its size.
QString moneyText(double amount);

class CostAccount {
public:
    explicit CostAccount(CorvaneModule& module);

    // UnitCost(0..15) to 0, as at the start of a pass.
    void clear();
    // Adds the record's cost to UnitCost(unit), at the module's VoltsRms.
    void addRecord(int unit, double v, double m, double p, double kwHrCost);

    // Sums UnitCost(1..15) into TotalCost, in unit order.
    double total();
    // "3 £1.29" for a unit with a cost above 0; nothing for the others.
    std::optional<QString> legendCaption(int unit, const QString& currency) const;
    // "£12.34", shown even when the total is 0.
    QString totalCaption(const QString& currency) const;

private:
    // The same arithmetic as recordCost, with the parts that repeat from record to record
    // remembered: a pass prices millions of records.
    double amps(double v);
    double hours(double m, double p) const;

    struct AmpsEntry {
        double v;
        double amps;
    };

    CorvaneModule& m_module;
    std::array<AmpsEntry, 1024> m_amps;
    std::array<double, 1441> m_hours; // whole minutes 0..1440 in hours
    double m_rateOf = std::numeric_limits<double>::quiet_NaN();
    double m_rate = 0;
};

} // namespace corvane
