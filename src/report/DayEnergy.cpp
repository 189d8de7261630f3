#include "report/DayEnergy.h"

#include "core/SmallFile.h"

namespace corvane {

DayEnergy::DayEnergy(const ReportSettings& settings, const Tariff* tariff, const std::array<bool, 16>& units)
    : m_settings(settings), m_tariff(tariff), m_units(units)
{
}

DayReading DayEnergy::read(const QString& path, const QDate& date)
{
    DayReading day;
    switch (m_file.open(path)) {
    case LogFileLines::Opened::Ok:
        break;
    case LogFileLines::Opened::Missing:
        return day;
    case LogFileLines::Opened::Failed:
        day.outcome = DayReading::Outcome::Failed;
        day.problem = fileProblemText(m_file.errorNumber());
        return day;
    }
    day.outcome = DayReading::Outcome::Read;
    day.priced.reserve(1440 * 15); // a day of records a minute from every unit

    // Each day read as the recall window reads that day alone.
    m_reader.reset();
    m_trace.startFile();
    const TraceSettings trace{m_settings.calibration, true};
    const char* begin = nullptr;
    const char* end = nullptr;
    for (;;) {
        const auto next = m_file.nextLine(begin, end);
        if (next == LogFileLines::Next::End)
            break;
        if (next == LogFileLines::Next::Failed) {
            day = DayReading{};
            day.outcome = DayReading::Outcome::Failed;
            day.problem = fileProblemText(m_file.errorNumber());
            break;
        }
        // No record is as long as a line passed over, and a block of one is no line.
        if (next != LogFileLines::Next::Line)
            continue;
        const auto record = m_reader.takeLine(begin, end, LogFileLines::kReadableAfterLine);
        if (!record)
            continue;
        const auto u = std::size_t(record->unit);
        if (!m_units[u]) {
            m_reader.emptyFields(); // as the recall pass's unit filter does
            continue;
        }
        day.logged[u].hasRecords = true;
        const auto drawn = m_trace.take(*record, trace);
        if (!drawn)
            continue;
        const double v = drawn->displayValue;
        const double m = drawn->minuteOfDay;
        if (const auto value = m_energy.record(v, m, drawn->previousX, m_settings.calibration.volts, m_settings.kwHrCost))
            day.priced.push_back({value->kwHours, value->cost, drawn->unit});
        // The first record opens no interval: what came before it is the day before's.
        if (day.last[u])
            addLogged(day.logged[u], date, v, day.last[u]->minute, m);
        else
            day.first[u] = DayReading::Counted{m, v};
        day.last[u] = DayReading::Counted{m, v};
    }
    m_file.close();
    return day;
}

void DayEnergy::addLogged(UnitEnergy& unit, const QDate& date, double v, double from, double to)
{
    if (!(to - from >= 0 && to - from <= kLongestLoggedMinutes))
        return;
    const double amps = m_energy.amps(v);
    const double hours = m_energy.hours(to, from);
    const double kwHours = RecordEnergy::kwHours(amps, hours, m_settings.calibration.volts);
    unit.loggedHours += hours;
    unit.loggedKwHours += kwHours;
    unit.tariffCost += m_tariff ? m_tariff->energyCost(date, from, to, amps, m_settings.calibration.volts, m_settings.kwHrCost)
                                : kwHours * (m_settings.kwHrCost / 100);
}

} // namespace corvane
