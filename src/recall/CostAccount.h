#pragma once
// The energy each drawn record stands for and what it costs, added up per unit over a
// recall pass, and the money texts the legend and the total show.
#include "core/CorvaneModule.h"
#include "recall/RecordEnergy.h"

#include <QString>
#include <optional>

namespace corvane {

// Two decimals, cut not rounded: 1.296 -> "1.29", 0 -> "0.00". A negative amount is
// written as "-" and the text of its size.
QString moneyText(double amount);

class CostAccount {
public:
    explicit CostAccount(CorvaneModule& module);

    // UnitCost(0..15) to 0, as at the start of a pass.
    void clear();
    // Adds the record's cost to UnitCost(unit), at the module's VoltsRms.
    // Inline: it runs for every drawn record.
    void addRecord(int unit, double v, double m, double p, double kwHrCost)
    {
        if (const auto value = m_energy.record(v, m, p, m_module.VoltsRms, kwHrCost))
            m_module.UnitCost[std::size_t(unit)] += value->cost;
    }

    // Adds a cost already worked out (by record() of a RecordEnergy, at the same figures).
    void addCost(int unit, double cost) { m_module.UnitCost[std::size_t(unit) & 15] += cost; }

    // Sums UnitCost(1..15) into TotalCost, in unit order.
    double total();
    // "3 £1.29" for a unit with a cost above 0; nothing for the others.
    std::optional<QString> legendCaption(int unit, const QString& currency) const;
    // "£12.34", shown even when the total is 0.
    QString totalCaption(const QString& currency) const;

private:
    CorvaneModule& m_module;
    RecordEnergy m_energy;
};

} // namespace corvane
