#include "follow/FollowedDay.h"


namespace corvane {

namespace {

// Two digits at p, or -1.
int twoDigits(const char* p)
{
    return p[0] >= '0' && p[0] <= '9' && p[1] >= '0' && p[1] <= '9' ? (p[0] - '0') * 10 + (p[1] - '0') : -1;
}

// The record's date (field 1, mm-dd-yyyy) and time (field 2, hh:mm:ss) as written; the
// followed day at the record's minute when they do not read as such. Read by hand: it runs
// for every record.
std::pair<QDate, QTime> recordDateTime(const char* begin, const char* end, const QDate& day, double minute)
{
    if (end - begin >= 19 && begin[2] == '-' && begin[5] == '-' && begin[10] == '\\' && begin[13] == ':' && begin[16] == ':'
        && (end - begin == 19 || begin[19] == '\\')) {
        const int month = twoDigits(begin);
        const int dayOfMonth = twoDigits(begin + 3);
        const int century = twoDigits(begin + 6);
        const int year = twoDigits(begin + 8);
        const QDate date(century * 100 + year, month, dayOfMonth);
        const QTime time(twoDigits(begin + 11), twoDigits(begin + 14), twoDigits(begin + 17));
        if (century >= 0 && year >= 0 && date.isValid() && time.isValid())
            return {date, time};
    }
    const int whole = minute >= 0 && minute < 1440 ? int(minute) : 0;
    return {day, QTime(whole / 60, whole % 60)};
}

std::array<bool, 16> everyUnit()
{
    std::array<bool, 16> all;
    all.fill(true);
    return all;
}

} // namespace

FollowedDay::FollowedDay(const ReportSettings& settings, const Tariff* tariff, const QDate& date, const CountedRecords& dayBefore)
    : m_date(date), m_dayBefore(dayBefore), m_arithmetic(settings, tariff, everyUnit())
{
    m_taken.units.allUnits = true;
    m_taken.trace = TraceSettings{settings.calibration, true};
    m_taken.kwHrCost = settings.kwHrCost;
}

void FollowedDay::restart()
{
    m_taking.reset();
    m_logged = UnitEnergies{};
    m_last = CountedRecords{};
}

std::optional<FollowedRecord> FollowedDay::take(const char* begin, const char* end)
{
    const TakenRecord taken = m_taking.takeLine(begin, end, 0, m_taken);
    if (taken.outcome == TakenRecord::Outcome::NoRecord || taken.outcome == TakenRecord::Outcome::PassedOver)
        return std::nullopt;
    const auto u = std::size_t(taken.unit);
    m_logged[u].hasRecords = true;
    FollowedRecord followed;
    followed.unit = taken.unit;
    if (!taken.isDrawn())
        return followed;
    const double v = taken.drawn.displayValue;
    const double m = taken.drawn.minuteOfDay;
    if (m_last[u])
        m_arithmetic.addLogged(m_logged[u], m_date, v, m_last[u]->minute, m);
    else if (m_dayBefore[u]) // the report joins a day to the one before it the same way
        m_arithmetic.addLogged(m_logged[u], m_date, v, m_dayBefore[u]->minute - 1440, m);
    m_last[u] = DayReading::Counted{m, v};
    followed.drawn = true;
    followed.amps = taken.price.amps;
    followed.powerW = taken.price.watts;
    followed.time = localTime(recordDateTime(begin, end, m_date, m));
    return followed;
}

const QDateTime& FollowedDay::localTime(const std::pair<QDate, QTime>& dateTime)
{
    // The zone rules are asked once per second of the log (a fast line writes hundreds of
    // records in one), and the time kept with its offset, so no later use asks them again.
    if (!m_time.isValid() || dateTime != m_timeOf) {
        const QDateTime local(dateTime.first, dateTime.second);
        m_time = local.toOffsetFromUtc(local.offsetFromUtc());
        m_timeOf = dateTime;
    }
    return m_time;
}

} // namespace corvane
