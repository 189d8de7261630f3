#pragma once
// Daily logs written as the program writes them, for the report tests.
#include "report/ReportProgram.h"
#include "support/TestFolder.h"

#include <QByteArray>
#include <QDate>
#include <QStringList>
#include <array>
#include <vector>

namespace corvane::test {

// Raw interval average that gives display value v at the default calibration.
inline int rawFor(int v) { return v + 410; }

// One unit's records at the given minutes of a day, each interval averaging `average`;
// the cumulative figures run on from `counters` (per unit), as the device's do.
class LogWriter {
public:
    QByteArray records(const QDate& date, int unit, int average, const std::vector<int>& minutes)
    {
        QByteArray log;
        for (int m : minutes) {
            m_total[std::size_t(unit)] += std::int64_t(average) * 10;
            m_samples[std::size_t(unit)] += 10;
            log += QStringLiteral("%1\\%2:%3:07\\%4\\%5\\%6\\\r\n")
                       .arg(date.toString(QStringLiteral("MM-dd-yyyy")))
                       .arg(m / 60, 2, 10, QLatin1Char('0'))
                       .arg(m % 60, 2, 10, QLatin1Char('0'))
                       .arg(m_total[std::size_t(unit)])
                       .arg(m_samples[std::size_t(unit)])
                       .arg(unit)
                       .toLatin1();
        }
        return log;
    }

private:
    std::array<std::int64_t, 16> m_total{};
    std::array<std::int64_t, 16> m_samples{};
};

inline std::vector<int> minutesFromTo(int first, int last, int step = 1)
{
    std::vector<int> minutes;
    for (int m = first; m <= last; m += step)
        minutes.push_back(m);
    return minutes;
}

inline QString logName(const QDate& date) { return QStringLiteral("Mains") + date.toString(QStringLiteral("MM-dd-yyyy")) + QStringLiteral(".txt"); }

// corvane-report run in the folder, as a function.
inline ReportProgramResult report(const TestFolder& folder, QStringList arguments)
{
    return runReportProgram(arguments, folder.path());
}

// Splits CSV output into rows of fields (no quoted fields with commas in these tests).
inline std::vector<QStringList> csvRows(const QByteArray& out)
{
    std::vector<QStringList> rows;
    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = 1; i < lines.size(); ++i)
        rows.push_back(lines[i].split(QLatin1Char(',')));
    return rows;
}

} // namespace corvane::test
