/*
 * Matches speeds, given as numbers or text, against the one baud table, so an unlisted rate comes
 * back as 0.
 */
#include "device/SerialLink.h"

#include "core/NumberText.h"

#include <QStringList>

namespace corvane {

qint32 baudFromTable(double baudRate)
{
    for (qint32 entry : kBaudTable) {
        if (baudRate == entry)
            return entry;
    }
    return 0;
}

qint32 baudFromText(const QString& text)
{
    const QString typed = text.trimmed();
    const qint32 rate = baudFromTable(leadingNumber(typed));
    // Writing the rate back refuses text that merely begins with one, such as "9600 baud".
    return rate != 0 && numberText(rate) == typed ? rate : 0;
}

QString baudTableText()
{
    QStringList rates;
    for (qint32 rate : kBaudTable)
        rates << numberText(rate);
    return rates.join(QStringLiteral(", "));
}

} // namespace corvane
