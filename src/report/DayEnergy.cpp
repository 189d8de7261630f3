#include "report/DayEnergy.h"

#include <QFileInfo>

#include <cstring>

namespace corvane {

DayEnergy::DayEnergy(const ReportSettings& settings, const Tariff* tariff) : m_settings(settings), m_tariff(tariff)
{
    m_units.fill(true);
}

DayEnergy::Outcome DayEnergy::read(const QString& path, const QDate& date, const DayTail* before, UnitEnergies& into,
                                   DayTail& tail)
{
    m_problem.clear();
    tail = DayTail{};
    const QFileInfo info(path);
    if (!info.exists())
        return Outcome::Missing;
    // A pipe or a device named like a log would hold the report up for ever.
    if (!info.isFile()) {
        m_problem = QStringLiteral("not a regular file");
        return Outcome::Failed;
    }
    switch (m_file.open(path)) {
    case LogFileLines::Opened::Ok:
        break;
    case LogFileLines::Opened::Missing:
        return Outcome::Missing;
    case LogFileLines::Opened::Failed:
        m_problem = QString::fromLocal8Bit(std::strerror(m_file.errorNumber()));
        return Outcome::Failed;
    }

    // Each day read as the recall window reads that day alone.
    m_reader.reset();
    m_trace.startFile();
    // The first record of a unit joins the day before only when that day's logging ran
    // up to midnight; the interval test below turns anything longer away.
    DayTail last;
    if (before)
        for (std::size_t u = 0; u < last.size(); ++u)
            if ((*before)[u])
                last[u] = *(*before)[u] - 1440;

    const TraceSettings trace{m_settings.biasValue, m_settings.multiplyValue, true};
    const char* begin = nullptr;
    const char* end = nullptr;
    for (;;) {
        const auto next = m_file.nextLine(begin, end);
        if (next == LogFileLines::Next::End)
            break;
        if (next == LogFileLines::Next::Failed) {
            m_problem = QString::fromLocal8Bit(std::strerror(m_file.errorNumber()));
            m_file.close();
            return Outcome::Failed;
        }
        const auto record = m_reader.takeLine(begin, end, LogFileLines::kReadableAfterLine);
        if (!record)
            continue;
        const auto u = std::size_t(record->unit);
        if (!m_units[u]) {
            m_reader.emptyFields(); // as the recall pass's unit filter does
            continue;
        }
        into[u].hasRecords = true;
        if (const auto drawn = m_trace.take(*record, trace))
            take(*drawn, date, into[u], last[u]);
    }
    m_file.close();
    for (std::size_t u = 0; u < last.size(); ++u)
        if (last[u] && *last[u] >= 0)
            tail[u] = last[u];
    return Outcome::Read;
}

void DayEnergy::take(const DrawnRecord& drawn, const QDate& date, UnitEnergy& unit, std::optional<double>& last)
{
    const double v = drawn.displayValue;
    const double m = drawn.minuteOfDay;
    if (const auto value = m_energy.record(v, m, drawn.previousX, m_settings.voltsRms, m_settings.kwHrCost)) {
        unit.kwHours += value->kwHours;
        unit.cost += value->cost;
    }
    if (last && m - *last >= 0 && m - *last <= kLongestLoggedMinutes) {
        const double amps = m_energy.amps(v);
        const double hours = m_energy.hours(m, *last);
        const double kwHours = RecordEnergy::kwHours(amps, hours, m_settings.voltsRms);
        unit.loggedHours += hours;
        unit.loggedKwHours += kwHours;
        unit.tariffCost += m_tariff ? m_tariff->energyCost(date, *last, m, amps, m_settings.voltsRms, m_settings.kwHrCost)
                                    : kwHours * (m_settings.kwHrCost / 100);
    }
    last = m;
}

} // namespace corvane
