/*
 * Keeps the running costs in the module's UnitCost and TotalCost, not in the object, and turns
 * them into captions. The order is clear(), addCost() per record, then total(), because writable()
 * and totalCaption() read the stored TotalCost without summing again.
 */
#include "recall/CostAccount.h"

#include "core/NumberText.h"

#include <cmath>

namespace corvane {

CostAccount::CostAccount(CorvaneModule& module) : m_module(module) {}

bool writableMoney(double amount) { return std::isfinite(100 * amount); }

QString moneyText(double amount)
{
    if (!writableMoney(amount))
        return numberText(amount);
    // The sign comes off before the floor, so -1.296 is cut to "-1.29"; flooring it directly would
    // give -1.30.
    if (amount < 0)
        return QLatin1Char('-') + moneyText(-amount);
    double hundredths = std::floor(100 * amount);
    if (hundredths == 0)
        hundredths = 0; // never "-0"
    QString text = QString::number(hundredths, 'f', 0);
    // 0.05 gives "5", padded to "005" so that the point, two places from the end, makes "0.05".
    while (text.size() < 3)
        text.prepend(QLatin1Char('0'));
    text.insert(text.size() - 2, QLatin1Char('.'));
    return text;
}

QString costsTooLargeText(double kwHrCost, double multiplier)
{
    // A multiplier of 0 or more keeps every display value within full scale, so the energy
    // stays small and only the price can be at fault; any other can make the energy overflow.
    if (multiplier >= 0 && std::isfinite(multiplier))
        return QStringLiteral("The cost of a kW/Hr %1 gives costs too large to write as money. "
                              "Type a smaller cost and press Start again.")
            .arg(numberText(kwHrCost));
    return QStringLiteral("The cost of a kW/Hr %1 with the multiplier %2 gives costs too large to write as money. "
                          "Set the multiplier again with Set Mult, or type a smaller cost.")
        .arg(numberText(kwHrCost), numberText(multiplier));
}

void CostAccount::clear()
{
    for (int u = 0; u <= 15; ++u)
        m_module.UnitCost[std::size_t(u)] = 0;
}


double CostAccount::total()
{
    double sum = 0;
    for (int u = kFirstUnit; u <= kLastUnit; ++u)
        sum += m_module.UnitCost[std::size_t(u)];
    m_module.TotalCost = sum;
    return sum;
}

bool CostAccount::writable() const
{
    // Both tests are needed: units that are each writable can sum to a total that is not, and huge
    // units of opposite sign can cancel out in it.
    if (!writableMoney(m_module.TotalCost))
        return false;
    for (int u = kFirstUnit; u <= kLastUnit; ++u)
        if (!writableMoney(m_module.UnitCost[std::size_t(u)]))
            return false;
    return true;
}

std::optional<QString> CostAccount::legendCaption(int unit, const QString& currency) const
{
    const double cost = m_module.UnitCost[std::size_t(unit)];
    // Written as a negation so that a NaN cost gets no caption either.
    if (!(cost > 0))
        return std::nullopt;
    return numberText(unit) + QLatin1Char(' ') + currency + moneyText(cost);
}

QString CostAccount::totalCaption(const QString& currency) const
{
    return currency + moneyText(m_module.TotalCost);
}

} // namespace corvane
