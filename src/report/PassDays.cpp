/*
 * Steps through a recall pass's file names and keeps the dates of those that parse, until no name
 * follows or the step limit is reached.
 */
#include "report/PassDays.h"

#include "report/ReportPeriod.h"

namespace corvane {

std::vector<QDate> passDays(DateMode mode, const QString& today, const DateBoxes& boxes)
{
    std::vector<QDate> days;
    std::optional<QString> name = firstFileName(mode, today, boxes);
    // Names that are skipped count towards the limit too.
    for (int step = 0; name && step < kMostPassSteps; ++step) {
        // "Mains" + mm-dd-yyyy + ".txt"
        if (name->startsWith(QLatin1String("Mains")) && name->endsWith(QLatin1String(".txt")))
            if (const auto date = parseDateText(name->mid(5, name->size() - 9)))
                days.push_back(*date);
        name = nextFileName(mode, *name, today, boxes.to);
    }
    return days;
}

} // namespace corvane
