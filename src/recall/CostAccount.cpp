#include "recall/CostAccount.h"

#include "core/NumberText.h"

#include <cmath>

namespace corvane {

CostAccount::CostAccount(CorvaneModule& module) : m_module(module) {}

QString moneyText(double amount)
{
    if (!std::isfinite(amount))
        return numberText(amount);
    if (amount < 0)
        return QLatin1Char('-') + moneyText(-amount);
    double hundredths = std::floor(100 * amount);
    if (hundredths == 0)
        hundredths = 0; // never "-0"
    QString text = QString::number(hundredths, 'f', 0);
    while (text.size() < 3)
        text.prepend(QLatin1Char('0'));
    text.insert(text.size() - 2, QLatin1Char('.'));
    return text;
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

std::optional<QString> CostAccount::legendCaption(int unit, const QString& currency) const
{
    const double cost = m_module.UnitCost[std::size_t(unit)];
    if (!(cost > 0))
        return std::nullopt;
    return numberText(unit) + QLatin1Char(' ') + currency + moneyText(cost);
}

QString CostAccount::totalCaption(const QString& currency) const
{
    return currency + moneyText(m_module.TotalCost);
}

} // namespace corvane
