#pragma once
// What the drawn records of a recall pass cost (priced as RecordTaking prices them), added
// up per unit, and the money texts the legend and the total show.
#include "core/CorvaneModule.h"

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
    // Adds a record's cost to UnitCost(unit). Inline: it runs for every drawn record.
    void addCost(int unit, double cost) { m_module.UnitCost[std::size_t(unit) & 15] += cost; }

    // Sums UnitCost(1..15) into TotalCost, in unit order.
    double total();
    // "3 £1.29" for a unit with a cost above 0; nothing for the others.
    std::optional<QString> legendCaption(int unit, const QString& currency) const;
    // "£12.34", shown even when the total is 0.
    QString totalCaption(const QString& currency) const;

private:
    CorvaneModule& m_module;
};

} // namespace corvane
