// How fast corvane-report goes through a year of daily logs by month, against `wc -l`
// over the same files: a report should cost little more than reading the files at all. And
// how long corvane-serve's follower takes to start on the same folder (every day read for
// the lifetime energy, then today's log), against the same `wc -l`. Then the same logs
// reached over the whole calendar (01-01-0001 to 12-31-9999), and the calendar over an
// empty folder against one day over it.
//
//   bench_report [--days N]   (default 365: 15 units, a record per unit per minute)
#include "core/Clock.h"
#include "follow/FolderFollower.h"
#include "report/ReportProgram.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// A day of logs as the device and the writer make them: the cumulative figures climb
// by a load that changes through the day, and wrap inside 32 bits as a long run's do.
bool writeLog(const QString& path, const QDate& date, long long (&total)[16], long long (&samples)[16])
{
    QByteArray text;
    text.reserve(1440 * 15 * 40);
    const QByteArray day = date.toString(QStringLiteral("MM-dd-yyyy")).toLatin1();
    char stamp[16];
    for (int minute = 0; minute < 1440; ++minute) {
        std::snprintf(stamp, sizeof stamp, "%02d:%02d:", minute / 60, minute % 60);
        for (int unit = 1; unit <= 15; ++unit) {
            const int load = 430 + (unit * 53 + minute / 7) % 580;
            samples[unit] = (samples[unit] + 1170) % 2000000000;
            total[unit] = (total[unit] + 1170LL * load) % 2000000000;
            text += day + '\\' + stamp + QByteArray::number(unit * 2 + 10) + '\\' + QByteArray::number(total[unit]) + '\\'
                + QByteArray::number(samples[unit]) + '\\' + QByteArray::number(unit) + "\\\r\n";
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush())
        return false;
    return ::fdatasync(file.handle()) == 0; // written back before anything is timed
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int days = 365;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--days") == 0)
            days = std::max(1, std::atoi(argv[++i]));

    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    const QDate first(2025, 1, 1);
    std::printf("Writing %d daily logs (15 units, one record per unit per minute) ...\n", days);
    long long total[16] = {};
    long long samples[16] = {};
    QStringList files;
    for (int d = 0; d < days; ++d) {
        const QDate date = first.addDays(d);
        const QString path = QDir(folder.path()).filePath(QStringLiteral("Mains%1.txt").arg(date.toString(QStringLiteral("MM-dd-yyyy"))));
        if (!writeLog(path, date, total, samples)) {
            std::fprintf(stderr, "cannot write the logs\n");
            return 1;
        }
        files << path;
    }

    // Each once before timing, so both find the files in the page cache.
    const QStringList reportArguments{QStringLiteral("--data"), folder.path(), QStringLiteral("--from"),
                                      first.toString(QStringLiteral("MM-dd-yyyy")), QStringLiteral("--to"),
                                      first.addDays(days - 1).toString(QStringLiteral("MM-dd-yyyy")),
                                      QStringLiteral("--by"), QStringLiteral("month"), QStringLiteral("--cost"),
                                      QStringLiteral("24.5")};
    auto timeWc = [&] {
        QElapsedTimer timer;
        timer.start();
        QProcess wc;
        wc.start(QStringLiteral("wc"), QStringList{QStringLiteral("-l")} + files);
        wc.waitForFinished(-1);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const QByteArray out = wc.readAllStandardOutput().trimmed();
        return std::make_pair(seconds, out.mid(out.lastIndexOf('\n') + 1));
    };
    auto timeReport = [&] {
        QElapsedTimer timer;
        timer.start();
        const corvane::ReportProgramResult result = corvane::runReportProgram(reportArguments, folder.path());
        return std::make_pair(double(timer.nsecsElapsed()) / 1e9, result);
    };
    // The follower, standing on the last day as today.
    const corvane::ManualClock clock(QDateTime(first.addDays(days - 1), QTime(23, 59)));
    auto timeFollower = [&] {
        QElapsedTimer timer;
        timer.start();
        corvane::FolderFollower follower(folder.path(), QStringLiteral("bench"), clock);
        QEventLoop loop;
        QObject::connect(&follower, &corvane::FolderSource::loaded, &loop, &QEventLoop::quit);
        follower.start();
        loop.exec();
        double kwh = 0;
        for (const corvane::CircuitState& circuit : follower.state().circuits)
            kwh += circuit.energyKwh;
        return std::make_pair(double(timer.nsecsElapsed()) / 1e9, kwh);
    };
    timeWc();
    timeReport();
    timeFollower();

    // The best of three of each, so that a moment of other work on the machine does not
    // decide the figure.
    auto [wcSeconds, wcLines] = timeWc();
    auto [reportSeconds, result] = timeReport();
    auto [followerSeconds, lifetimeKwh] = timeFollower();
    for (int i = 0; i < 2; ++i) {
        wcSeconds = std::min(wcSeconds, timeWc().first);
        reportSeconds = std::min(reportSeconds, timeReport().first);
        followerSeconds = std::min(followerSeconds, timeFollower().first);
    }
    if (result.status != 0) {
        std::fprintf(stderr, "the report failed: %s", result.err.constData());
        return 1;
    }
    std::printf("  wc -l: %s in %.3f s\n", wcLines.constData(), wcSeconds);
    std::printf("  corvane-report --by month: %d rows in %.3f s\n", int(result.out.count('\n')) - 1, reportSeconds);
    std::printf("report / wc -l = %.2f (goal <= 3)\n", reportSeconds / wcSeconds);
    std::printf("  corvane-serve's follower, started to loaded: %.3f s, %.1f kWh logged in all (goal: a year well under 1 s)\n",
                followerSeconds, lifetimeKwh);
    std::printf("follower start / wc -l = %.2f\n", followerSeconds / wcSeconds);

    // The same logs reached over the whole calendar, and the calendar over no logs at all:
    // a report costs what its logs cost, not what its range does.
    QTemporaryDir empty;
    auto timeRange = [&](const QString& dir, const QString& from, const QString& to) {
        const QStringList arguments{QStringLiteral("--data"), dir, QStringLiteral("--from"), from,
                                    QStringLiteral("--to"), to, QStringLiteral("--by"), QStringLiteral("month")};
        QElapsedTimer timer;
        timer.start();
        const corvane::ReportProgramResult range = corvane::runReportProgram(arguments, dir);
        return std::make_pair(double(timer.nsecsElapsed()) / 1e9, range);
    };
    const QString calendarFrom = QStringLiteral("01-01-0001");
    const QString calendarTo = QStringLiteral("12-31-9999");
    const auto [centuriesSeconds, centuries] = timeRange(folder.path(), calendarFrom, calendarTo);
    const auto [emptySeconds, nothing] = timeRange(empty.path(), calendarFrom, calendarTo);
    const auto [emptyDaySeconds, oneDay] = timeRange(empty.path(), calendarFrom, calendarFrom);
    if (centuries.status != 0 || nothing.status != 0 || oneDay.status != 0) {
        std::fprintf(stderr, "a report over the calendar failed: %s%s", centuries.err.constData(), nothing.err.constData());
        return 1;
    }
    std::printf("  %s to %s over the logs: %d rows in %.3f s; range / the logs' own range = %.2f\n",
                qPrintable(calendarFrom), qPrintable(calendarTo), int(centuries.out.count('\n')) - 1, centuriesSeconds,
                centuriesSeconds / reportSeconds);
    std::printf("  %s to %s over an empty folder: %.4f s, against one day over it %.4f s: ratio %.1f\n",
                qPrintable(calendarFrom), qPrintable(calendarTo), emptySeconds, emptyDaySeconds,
                emptySeconds / emptyDaySeconds);
    return 0;
}
