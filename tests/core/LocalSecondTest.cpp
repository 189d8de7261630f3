// The wall clock works out the local offset once per UTC second and must still give the exact
// local date and time of every millisecond, across daylight-saving changes and zone changes.
#include "core/Clock.h"
#include "core/LocalSecond.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace corvane;

namespace {

// A zone that moves from +1 h to +2 h at second 1000, recording which seconds it was asked about.
std::vector<qint64> asked;
int steppingOffsetAt(qint64 second)
{
    asked.push_back(second);
    return second < 1000 ? 3600 : 7200;
}

std::string shown(const QDateTime& when)
{
    return (dateText(when) + QLatin1Char(' ') + timeText(when) + QLatin1Char('.')
            + QString::number(when.time().msec()).rightJustified(3, QLatin1Char('0')))
        .toStdString();
}

// Puts the process in a zone given by a POSIX rule, so the test needs no zone files.
class InZone {
public:
    explicit InZone(const char* rule) : m_had(std::getenv("TZ") != nullptr), m_old(m_had ? std::getenv("TZ") : "")
    {
        set(rule);
    }
    ~InZone()
    {
        if (m_had)
            set(m_old.c_str());
        else {
            unsetenv("TZ");
            tzset();
        }
    }
    static void set(const char* rule)
    {
        setenv("TZ", rule, 1);
        tzset();
    }

private:
    bool m_had;
    std::string m_old;
};

} // namespace

TEST(LocalSecond, AsksTheZoneOncePerSecondAndKeepsTheMilliseconds)
{
    asked.clear();
    LocalSecond local(steppingOffsetAt);
    struct Case {
        qint64 msecs;
        const char* shown;
        std::vector<qint64> askedSoFar;
    };
    const Case cases[] = {
        {998'000, "01-01-1970 01:16:38.000", {998}},
        {998'999, "01-01-1970 01:16:38.999", {998}},
        {999'500, "01-01-1970 01:16:39.500", {998, 999}},
        {999'999, "01-01-1970 01:16:39.999", {998, 999}},
        {1'000'000, "01-01-1970 02:16:40.000", {998, 999, 1000}}, // the clocks go forward here
        {1'000'001, "01-01-1970 02:16:40.001", {998, 999, 1000}},
        {999'999, "01-01-1970 01:16:39.999", {998, 999, 1000, 999}}, // the clock was set back
        {-1, "01-01-1970 00:59:59.999", {998, 999, 1000, 999, -1}},  // before the epoch: second -1
        {-1000, "01-01-1970 00:59:59.000", {998, 999, 1000, 999, -1}},
        {-1001, "01-01-1970 00:59:58.999", {998, 999, 1000, 999, -1, -2}},
    };
    for (const Case& c : cases) {
        const QDateTime when = local.at(c.msecs);
        EXPECT_EQ(shown(when), c.shown) << c.msecs;
        EXPECT_EQ(when.toMSecsSinceEpoch(), c.msecs);
        EXPECT_EQ(asked, c.askedSoFar) << c.msecs;
    }
}

TEST(LocalSecond, GivesTheSameLocalTimeAsTheZoneRulesAcrossDaylightSavingChanges)
{
    const InZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    LocalSecond local;
    // 2026-03-29 01:00:00 UTC the clocks go from 02:00 to 03:00; 2026-10-25 01:00:00 UTC from 03:00 to 02:00.
    for (const qint64 change : {qint64(1774746000) * 1000, qint64(1792890000) * 1000}) {
        for (const qint64 step : {-3'600'000, -1001, -1000, -999, -1, 0, 1, 999, 1000, 1001, 3'600'000}) {
            const qint64 msecs = change + step;
            EXPECT_EQ(shown(local.at(msecs)), shown(QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime)))
                << "at " << step << " ms from the change";
        }
    }
    EXPECT_EQ(shown(local.at(qint64(1774746000) * 1000 - 1)), "03-29-2026 01:59:59.999");
    EXPECT_EQ(shown(local.at(qint64(1774746000) * 1000)), "03-29-2026 03:00:00.000");
    EXPECT_EQ(shown(local.at(qint64(1792890000) * 1000 - 1)), "10-25-2026 02:59:59.999");
    EXPECT_EQ(shown(local.at(qint64(1792890000) * 1000)), "10-25-2026 02:00:00.000");
}

TEST(LocalSecond, ANewTimeZoneShowsFromTheNextSecond)
{
    const InZone utc("UTC0");
    LocalSecond local;
    const qint64 noon = qint64(1782302400) * 1000; // 06-24-2026 12:00:00 UTC
    EXPECT_EQ(shown(local.at(noon + 100)), "06-24-2026 12:00:00.100");
    InZone::set("JST-9");
    EXPECT_EQ(shown(local.at(noon + 900)), "06-24-2026 12:00:00.900") << "the second already worked out stands";
    EXPECT_EQ(shown(local.at(noon + 1000)), "06-24-2026 21:00:01.000");
}

TEST(SystemClock, GivesTheMachinesLocalTimeToTheMillisecond)
{
    const SystemClock clock;
    for (int i = 0; i < 3; ++i) {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const QDateTime now = clock.now();
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        EXPECT_GE(now.toMSecsSinceEpoch(), before);
        EXPECT_LE(now.toMSecsSinceEpoch(), after);
        EXPECT_EQ(shown(now), shown(QDateTime::fromMSecsSinceEpoch(now.toMSecsSinceEpoch(), Qt::LocalTime)));
    }
}
