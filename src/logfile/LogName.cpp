/*
 * Builds a daily log's name without checking the date text, and tests a finished name separately:
 * 12/18/2007 gives Mains12/18/2007.txt, which the test refuses for its slashes.
 */
#include "logfile/LogName.h"

namespace corvane {

QString logNameOfDate(const QString& dateText)
{
    return QStringLiteral("Mains") + dateText + QStringLiteral(".txt");
}

bool isUsableLogName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f)
            return false;
        switch (u) {
        case '/': case '\\': case '<': case '>': case ':': case '"': case '|': case '?': case '*':
            return false;
        default:
            break;
        }
    }
    return true;
}

} // namespace corvane
