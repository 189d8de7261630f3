/*
 * Reads one day's log into a DayReading by running each line through the shared record taking. A
 * drawn record feeds two accounts: its price from the taking joins the priced list, and the
 * interval since the unit's previous drawn record goes to addLogged, which leaves out gaps. The
 * file reader and the taking are members reused from day to day, so one object reads one day at a
 * time.
 */
#include "report/DayEnergy.h"

#include "core/SmallFile.h"

namespace corvane {

// The tariff is kept as a plain pointer and must outlive this object; null means the flat price.
DayEnergy::DayEnergy(const ReportSettings& settings, const Tariff* tariff, const std::array<bool, 16>& units)
    : m_settings(settings), m_tariff(tariff)
{
    m_taken.units.allUnits = false;
    m_taken.units.ticked = units;
    // Continuous mode only moves the start point of a drawn segment, so fixing it to true leaves
    // values and prices alone.
    m_taken.trace = TraceSettings{settings.calibration, true};
    m_taken.kwHrCost = settings.kwHrCost;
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
    m_taking.reset();
    const char* begin = nullptr;
    const char* end = nullptr;
    for (;;) {
        const auto next = m_file.nextLine(begin, end);
        if (next == LogFileLines::Next::End)
            break;
        if (next == LogFileLines::Next::Failed) {
            // A read error midway drops everything gathered so far, so a failed day never carries
            // partial sums.
            day = DayReading{};
            day.outcome = DayReading::Outcome::Failed;
            day.problem = fileProblemText(m_file.errorNumber());
            break;
        }
        // No record is as long as a line passed over, and a block of one is no line.
        if (next != LogFileLines::Next::Line)
            continue;
        const TakenRecord taken = m_taking.takeLine(begin, end, LogFileLines::kReadableAfterLine, m_taken);
        using Outcome = TakenRecord::Outcome;
        if (taken.outcome == Outcome::NoRecord || taken.outcome == Outcome::PassedOver)
            continue;
        const auto u = std::size_t(taken.unit);
        // Set before the drawn check, so a unit whose records all draw nothing still counts as
        // having records.
        day.logged[u].hasRecords = true;
        if (!taken.isDrawn())
            continue;
        const double v = taken.drawn.displayValue;
        const double m = taken.drawn.minuteOfDay;
        if (const auto& interval = taken.price.interval)
            day.priced.push_back({interval->kwHours, interval->cost, taken.drawn.unit});
        // The first record opens no interval: what came before it is the day before's.
        if (day.last[u]) {
            // The interval takes the value of the record that ends it. With records at minutes 420
            // and 421, one minute is logged, at the second one's value.
            if (addLogged(day.logged[u], date, v, day.last[u]->minute, m))
                day.covered.add(day.last[u]->minute, m);
        } else
            day.first[u] = DayReading::Counted{m, v};
        day.last[u] = DayReading::Counted{m, v};
    }
    m_file.close();
    return day;
}

bool DayEnergy::addLogged(UnitEnergy& unit, const QDate& date, double v, double from, double to)
{
    // Written as a negated range so that a NaN length is refused too. Exactly 10 minutes still
    // counts, and so does -3 to 2 across midnight.
    if (!(to - from >= 0 && to - from <= kLongestLoggedMinutes))
        return false;
    const double amps = m_taking.energy().amps(v);
    const double hours = m_taking.energy().hours(to, from);
    const double kwHours = RecordEnergy::kwHours(amps, hours, m_settings.calibration.volts);
    unit.loggedHours += hours;
    unit.loggedKwHours += kwHours;
    unit.tariffCost += m_tariff ? m_tariff->energyCost(date, from, to, amps, m_settings.calibration.volts, m_settings.kwHrCost)
                                : kwHours * (m_settings.kwHrCost / 100);
    return true;
}

} // namespace corvane
