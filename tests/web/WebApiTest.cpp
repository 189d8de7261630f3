// The JSON API against the follower's state and against corvane-report for the same folder.
#include "WebFixture.h"
#include "report/ReportLogs.h"

#include "support/HostileFiles.h"
#include "support/WaitUntil.h"
#include "web/WebRoute.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

using namespace corvane;
using namespace corvane::test;

namespace {

// A body that is not a JSON object gives an empty object here, so a wrong answer shows up as
// missing values in the caller's expectations and not as a parse error.
QJsonObject jsonOf(const HttpReply& reply) { return QJsonDocument::fromJson(reply.body).object(); }

// Matches whole seconds followed by Z or an offset, and nothing around them:
// 2025-02-10T10:00:00+01:00 passes, the same time without its offset does not.
const QRegularExpression kIsoWithOffset(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d)$"));

} // namespace

// Each test gets its own folder, source and server. The three circuits are filled in before the
// test body runs; the test then writes the files it needs and calls start().
class WebApi : public WebFixture {};

TEST_F(WebApi, LiveIsTheFollowedStateWithTimesAndTheirOffset)
{
    start();
    const HttpReply reply = get(port, "/api/v1/live");
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.headers.value("content-type"), "application/json");
    const QJsonObject live = jsonOf(reply);
    EXPECT_EQ(live["monitor"].toString(), QStringLiteral("house-1"));
    EXPECT_EQ(live["line"].toString(), QStringLiteral("up"));
    EXPECT_TRUE(kIsoWithOffset.match(live["time"].toString()).hasMatch()) << live["time"].toString().toStdString();
    EXPECT_TRUE(live["alerts"].isArray());
    const QJsonArray circuits = live["circuits"].toArray();
    ASSERT_EQ(circuits.size(), 3);
    // Circuits are found by position, not by unit: the units are 1, 3 and 7, so index 1 is unit 3.
    const QJsonObject kitchen = circuits[1].toObject();
    EXPECT_EQ(kitchen["unit"].toInt(), 3);
    EXPECT_EQ(kitchen["name"].toString(), QStringLiteral("Kitchen \"ring\""));
    EXPECT_DOUBLE_EQ(kitchen["power_w"].toDouble(), 2400);
    // The source derives the current as watts / 240, so 2400 W gives 10 A.
    EXPECT_DOUBLE_EQ(kitchen["current_a"].toDouble(), 10);
    EXPECT_DOUBLE_EQ(kitchen["energy_kwh"].toDouble(), 1200.5);
    EXPECT_DOUBLE_EQ(kitchen["today_kwh"].toDouble(), 6.25);
    EXPECT_DOUBLE_EQ(kitchen["today_cost"].toDouble(), 1.53);
    EXPECT_TRUE(kIsoWithOffset.match(kitchen["last_reading"].toString()).hasMatch());
    EXPECT_TRUE(circuits[2].toObject()["last_reading"].isNull()); // named, never read

    // A new reading is in the next answer once the main thread has published it.
    source.takeReading(1, 75, QDateTime::currentDateTime());
    // Asks again until the value changes, because an answer right after the signal may still hold
    // the old 120.5 W. Comparing with == is sound here, as 75 has an exact double value.
    ASSERT_TRUE(waitUntil([&] { return jsonOf(get(port, "/api/v1/live"))["circuits"].toArray()[0].toObject()["power_w"].toDouble() == 75; }, 2000));

    std::vector<WebAlert> alerts{{QStringLiteral("Kettle left on"), QStringLiteral("3 above 1500 W for 10 min"),
                                  QDateTime::currentDateTime()}};
    // The alerts are set on a running server and asked for once, without polling, so they must be
    // visible to requests as soon as setAlerts returns.
    server->setAlerts(alerts);
    const QJsonArray listed = jsonOf(get(port, "/api/v1/alerts"))["alerts"].toArray();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].toObject()["name"].toString(), QStringLiteral("Kettle left on"));
}

TEST_F(WebApi, ReportIsWhatCorvaneReportPrintsForTheFolder)
{
    const QDate first(2025, 2, 9);
    LogWriter w;
    // Ten days, 02-09 to 02-18. The level given for unit 1 goes up by one each day, so a row that
    // took another day's log would show in the figures.
    for (int d = 0; d < 10; ++d) {
        const QDate date = first.addDays(d);
        folder.write(logName(date), w.records(date, 1, rawFor(300 + d), minutesFromTo(0, 1439, 7))
                                        + w.records(date, 3, rawFor(120), minutesFromTo(600, 900, 2)));
    }
    folder.write(QStringLiteral("CorvaneCircuits.txt"), "1\tLights\n3\tKitchen\n");
    folder.write(QStringLiteral("CorvaneTariff.txt"), "from 01-01-2025\nstanding 45.5\n00:00-07:00 7.5\n07:00-24:00 28.6\n");
    start();
    // Each query stands beside the same request as program arguments. The ranges are exactly the
    // logged days, a month wider than the logs, a span touching three months, and a single day
    // that leaves `to` and `by` to their defaults.
    const struct {
        const char* query;
        QStringList arguments;
    } cases[] = {
        {"from=02-09-2025&to=02-18-2025&by=day", {"--from", "02-09-2025", "--to", "02-18-2025", "--by", "day"}},
        {"from=02-01-2025&to=02-28-2025&by=week", {"--from", "02-01-2025", "--to", "02-28-2025", "--by", "week"}},
        {"from=01-15-2025&to=03-01-2025&by=month", {"--from", "01-15-2025", "--to", "03-01-2025", "--by", "month"}},
        {"from=02-12-2025", {"--from", "02-12-2025"}},
    };
    for (const auto& c : cases) {
        const HttpReply reply = get(port, QByteArray("/api/v1/report?") + c.query);
        ASSERT_EQ(reply.status, 200) << c.query;
        const ReportProgramResult program = report(folder, c.arguments + QStringList{"--format", "json"});
        ASSERT_EQ(program.status, 0) << program.err.toStdString();
        // Compared byte for byte, so a change of key order, number format or final newline on one
        // side alone fails.
        EXPECT_EQ(reply.body, program.out) << c.query;
        // Two empty reports would be equal as well, so the rows must be there.
        EXPECT_FALSE(jsonOf(reply)["rows"].toArray().isEmpty()) << c.query;
    }

    // And the program itself, as a shell runs it.
    QProcess program;
    // The arguments go as a list, with no shell to split them, so a folder path with spaces stays
    // one argument.
    program.start(QStringLiteral(CORVANE_REPORT_PROGRAM), {QStringLiteral("--data"), folder.path(), QStringLiteral("--from"),
                                                           QStringLiteral("02-09-2025"), QStringLiteral("--to"),
                                                           QStringLiteral("02-18-2025"), QStringLiteral("--format"),
                                                           QStringLiteral("json")});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(get(port, "/api/v1/report?from=02-09-2025&to=02-18-2025").body, program.readAllStandardOutput());

    // A malformed tariff is the program's status 2: said, without the folder's path.
    folder.write(QStringLiteral("CorvaneTariff.txt"), "from 01-01-2025\n00:00-07:00 7.5\n");
    // The tariff was replaced under the running server, so this request has to read it again. Its
    // one band ends at 07:00 and leaves 17 hours without a price. The request itself is valid,
    // hence 500 and not 400.
    const HttpReply bad = get(port, "/api/v1/report?from=02-12-2025");
    EXPECT_EQ(bad.status, 500);
    EXPECT_TRUE(bad.body.contains("CorvaneTariff.txt")) << bad.body.toStdString();
    EXPECT_FALSE(bad.body.contains(folder.path().toUtf8())) << bad.body.toStdString();
}

TEST_F(WebApi, DaySeriesKeepsEachBucketsExtremesInAFewThousandPoints)
{
    // A reading every minute, every one a different level, and one spike.
    const QDate day(2025, 2, 10);
    // The log holds running sums, so a minute's level is the growth of the total divided by the
    // growth of the sample count. For m = 1, v is 137: the total grows by 5470 and the count by
    // 10, which is 547, or 137 + 410.
    QByteArray log;
    std::int64_t total = 0;
    std::int64_t samples = 0;
    for (int m = 0; m < 1440; ++m) {
        // Levels run from 100 to 499 and first repeat after 400 minutes, so within an hour no two
        // are equal and its lowest and highest each belong to one minute. Minute 700, in hour 11,
        // is the spike.
        const int v = m == 700 ? 1000 : 100 + (m * 37) % 400;
        total += std::int64_t(v + 410) * 10;
        samples += 10;
        // The fields are date, time, total, samples and unit 2, split by backslashes. Hours and
        // minutes are padded to two digits: m = 65 becomes 01:05.
        log += QStringLiteral("%1\\%2:%3:00\\%4\\%5\\2\\\r\n")
                   .arg(day.toString(QStringLiteral("MM-dd-yyyy")))
                   .arg(m / 60, 2, 10, QLatin1Char('0'))
                   .arg(m % 60, 2, 10, QLatin1Char('0'))
                   .arg(total)
                   .arg(samples)
                   .toLatin1();
    }
    folder.write(logName(day), log);
    start();

    // The full series, against which the reduced one is checked below.
    const QJsonArray all = jsonOf(get(port, "/api/v1/day/02-10-2025?buckets=1440"))["circuits"].toArray();
    ASSERT_EQ(all.size(), 1);
    const QJsonArray allWatts = all[0].toObject()["power_w"].toArray();
    const QJsonArray allMinutes = all[0].toObject()["minute"].toArray();
    ASSERT_EQ(allWatts.size(), 1440); // one reading a bucket: every one kept

    const HttpReply reduced = get(port, "/api/v1/day/02-10-2025?buckets=24");
    ASSERT_EQ(reduced.status, 200);
    const QJsonObject series = jsonOf(reduced)["circuits"].toArray()[0].toObject();
    EXPECT_EQ(series["unit"].toInt(), 2);
    const QJsonArray watts = series["power_w"].toArray();
    const QJsonArray minutes = series["minute"].toArray();
    ASSERT_EQ(watts.size(), minutes.size());
    // A bucket keeps at most its first, last, lowest and highest reading, so 24 buckets give at
    // most 96 points. One reading may fill two of these roles, so there can be fewer.
    EXPECT_LE(watts.size(), 24 * 4);
    // Works out each hour's four values from both series. The start values lie outside the
    // readings, so an hour that kept no point leaves keptLow at 1e9 and fails.
    for (int hour = 0; hour < 24; ++hour) {
        double low = 1e9, high = -1, keptLow = 1e9, keptHigh = -1;
        double firstAll = -1, lastAll = -1, firstKept = -1, lastKept = -1;
        for (int i = 0; i < allWatts.size(); ++i)
            if (int(allMinutes[i].toDouble()) / 60 == hour) {
                low = std::min(low, allWatts[i].toDouble());
                high = std::max(high, allWatts[i].toDouble());
                if (firstAll < 0)
                    firstAll = allWatts[i].toDouble();
                lastAll = allWatts[i].toDouble();
            }
        for (int i = 0; i < watts.size(); ++i)
            if (int(minutes[i].toDouble()) / 60 == hour) {
                keptLow = std::min(keptLow, watts[i].toDouble());
                keptHigh = std::max(keptHigh, watts[i].toDouble());
                if (firstKept < 0)
                    firstKept = watts[i].toDouble();
                lastKept = watts[i].toDouble();
            }
        // Exact equality holds only if kept points are readings carried over unchanged. An average
        // would flatten the spike in hour 11.
        EXPECT_EQ(keptLow, low) << hour;
        EXPECT_EQ(keptHigh, high) << hour;
        EXPECT_EQ(firstKept, firstAll) << hour;
        EXPECT_EQ(lastKept, lastAll) << hour;
    }
    // Strictly rising minutes mean that the points are in time order, whichever extreme came
    // first, and that a reading which is both first and lowest is sent once.
    for (int i = 1; i < minutes.size(); ++i)
        EXPECT_LT(minutes[i - 1].toDouble(), minutes[i].toDouble());

    // A day without a log has no circuits; a day the calendar lacks is no resource.
    EXPECT_TRUE(jsonOf(get(port, "/api/v1/day/02-11-2025"))["circuits"].toArray().isEmpty());
    EXPECT_EQ(get(port, "/api/v1/day/02-29-2025").status, 404);
}

TEST_F(WebApi, DayFromAHostileFileIsRefusedNotWaitedOn)
{
    // Opening or reading a pipe can block without end, so the guard is in place before the server
    // starts.
    HangGuard guard(60);
    start();
    for (const Hostile kind : allHostileKinds()) {
        // Each kind gets its own day in March, so the files do not collide. This works while the
        // kinds' values stay between 0 and 30.
        const QDate day(2025, 3, 1 + int(kind));
        ASSERT_TRUE(makeHostile(QDir(folder.path()).filePath(logName(day)), kind)) << hostileName(kind);
        const HttpReply reply = request(port, "GET", "/api/v1/day/" + dateTextOf(day).toLatin1(), QByteArray(), 30000);
        // Neither a pipe, nor a socket, nor an endless device is a log.
        EXPECT_EQ(reply.status, 500) << hostileName(kind);
        EXPECT_TRUE(reply.body.contains("cannot be read")) << hostileName(kind);
    }
    // The refusals must not have used up what the server needs to answer others.
    EXPECT_EQ(get(port, "/api/v1/live").status, 200);
}

TEST_F(WebApi, ServingLeavesTheFolderAsItWas)
{
    const QDate day(2025, 2, 10);
    LogWriter w;
    folder.write(logName(day), w.records(day, 1, rawFor(300), minutesFromTo(0, 600, 5)));
    folder.write(QStringLiteral("CorvaneCircuits.txt"), "1\tLights\n");
    // Name, size and modification time in milliseconds for each entry, hidden ones included. A
    // leftover temporary file shows, and so does a file rewritten with the same bytes.
    auto listing = [&] {
        QStringList entries;
        for (const QFileInfo& info : QDir(folder.path()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            entries << QStringLiteral("%1 %2 %3").arg(info.fileName()).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
        return entries;
    };
    // Taken before start(), so that anything the server creates on starting counts as a change.
    const QStringList before = listing();
    start();
    // 02-11-2025 has no log, yet its day is answered with 200, so a lookup that finds no file is
    // covered too.
    for (const char* target : {"/", "/api/v1/live", "/api/v1/alerts", "/metrics", "/api/v1/report?from=02-09-2025&to=02-11-2025",
                               "/api/v1/report?from=02-01-2025&to=02-28-2025&by=month", "/api/v1/day/02-10-2025",
                               "/api/v1/day/02-11-2025", "/assets/app.js"})
        EXPECT_EQ(get(port, target).status, 200) << target;
    source.takeReading(1, 50, QDateTime::currentDateTime());
    runEventLoopFor(20);
    // The server is destroyed before the second listing, so a write on shutdown would be seen as
    // well.
    server.reset();
    EXPECT_EQ(listing(), before);
}
