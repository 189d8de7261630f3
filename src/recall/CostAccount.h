#pragma once
// What the drawn records of a recall pass cost (priced as RecordTaking prices them), added
// up per unit, and the money texts the legend and the total show.
#include "core/CorvaneModule.h"

#include <QString>
#include <optional>

namespace corvane {

// An amount whose hundredths are a finite number, so that it can be written as money.
// A cost or a price too big (or a calibration that makes the energy overflow) leaves
// amounts that are not: they are never shown as money.
bool writableMoney(double amount);

// Two decimals, cut not rounded: 1.296 -> "1.29", 0 -> "0.00". A negative amount is
// written as "-" and the text of its size. An amount that is not writable money comes out
// as its number text ("1.5E+307", "Infinity", "NaN"), never as digits of money.
QString moneyText(double amount);

// What the message window explains when a pass's costs are too large to show: the cost of
// a kW/Hr as read, the multiplier too where it is one that can make the energy overflow, and
// what to change.
QString costsTooLargeText(double kwHrCost, double multiplier);

class CostAccount {
public:
    explicit CostAccount(CorvaneModule& module);

    // UnitCost(0..15) to 0, as at the start of a pass.
    void clear();
    // Adds a record's cost to UnitCost(unit). Inline: it runs for every drawn record.
    void addCost(int unit, double cost) { m_module.UnitCost[std::size_t(unit) & 15] += cost; }

    // Sums UnitCost(1..15) into TotalCost, in unit order.
    double total();
    // Whether UnitCost(1..15) and TotalCost, as total() left it, can all be written as money.
    bool writable() const;
    // "3 £1.29" for a unit with a cost above 0; nothing for the others.
    std::optional<QString> legendCaption(int unit, const QString& currency) const;
    // "£12.34", shown even when the total is 0.
    QString totalCaption(const QString& currency) const;

private:
    CorvaneModule& m_module;
};

} // namespace corvane
