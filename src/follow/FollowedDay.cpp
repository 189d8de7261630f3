#include "follow/FollowedDay.h"

#include <cstring>

namespace corvane {

namespace {

// The record's date (field 1, mm-dd-yyyy) and time (field 2, hh:mm:ss) as written; the
// followed day at the record's minute when they do not read as such.
QDateTime recordTime(const char* begin, const char* end, const QDate& day, double minute)
{
    const auto* slash = static_cast<const char*>(std::memchr(begin, '\\', std::size_t(end - begin)));
    if (slash && slash - begin == 10 && end - slash > 9 && slash[9] == '\\') {
        const QDate date = QDate::fromString(QString::fromLatin1(begin, 10), QStringLiteral("MM-dd-yyyy"));
        const QTime time = QTime::fromString(QString::fromLatin1(slash + 1, 8), QStringLiteral("HH:mm:ss"));
        if (date.isValid() && time.isValid())
            return QDateTime(date, time);
    }
    const int whole = minute >= 0 && minute < 1440 ? int(minute) : 0;
    return QDateTime(day, QTime(whole / 60, whole % 60));
}

std::array<bool, 16> everyUnit()
{
    std::array<bool, 16> all;
    all.fill(true);
    return all;
}

} // namespace

FollowedDay::FollowedDay(const ReportSettings& settings, const Tariff* tariff, const QDate& date, const CountedRecords& dayBefore)
    : m_settings(settings), m_tariff(tariff), m_date(date), m_dayBefore(dayBefore), m_arithmetic(settings, tariff, everyUnit())
{
}

void FollowedDay::restart()
{
    m_reader.reset();
    m_trace.startFile();
    m_logged = UnitEnergies{};
    m_last = CountedRecords{};
}

std::optional<TakenRecord> FollowedDay::take(const char* begin, const char* end)
{
    const auto record = m_reader.takeLine(begin, end);
    if (!record)
        return std::nullopt;
    const int unit = record->unit;
    const auto u = std::size_t(unit);
    m_logged[u].hasRecords = true;
    TakenRecord taken;
    taken.unit = unit;
    const TraceSettings trace{m_settings.biasValue, m_settings.multiplyValue, true};
    const auto drawn = m_trace.take(*record, trace);
    if (!drawn)
        return taken;
    const double v = drawn->displayValue;
    const double m = drawn->minuteOfDay;
    if (m_last[u])
        m_arithmetic.addLogged(m_logged[u], m_date, v, m_last[u]->minute, m);
    else if (m_dayBefore[u]) // the report joins a day to the one before it the same way
        m_arithmetic.addLogged(m_logged[u], m_date, v, m_dayBefore[u]->minute - 1440, m);
    m_last[u] = DayReading::Counted{m, v};
    taken.drawn = true;
    taken.amps = m_energy.amps(v);
    taken.powerW = taken.amps * m_settings.voltsRms;
    taken.time = recordTime(begin, end, m_date, m);
    return taken;
}

} // namespace corvane
