// The web side of corvane-serve, each figure measured side by side in one run:
//  (a) /api/v1/report for a year by day, against `wc -l` over the same 365 logs;
//  (b) 100 event-stream listeners while readings come at the rate of a 115200-baud line
//      (17-byte packets: 678 a second), against the same stream with no listener: CPU of
//      the main thread (the follower's) and of the whole server as fractions of a core,
//      the events every listener got, and the peak memory. The readings come from a fake
//      source at that rate, sent through the same signal the follower sends;
//  (c) the page in headless Chromium over loopback with a year of logs in the folder: the
//      time from navigation to the first chart drawn (bench/page-ready.mjs), against the
//      goal of 300 ms.
//
//   bench_web [--quick]
#include "follow/FolderSource.h"
#include "report/ReportProgram.h"
#include "web/WebServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace corvane;

namespace {

class BenchSource : public FolderSource {
public:
    const FolderState& state() const override { return m_state; }
    FolderState m_state;

    void reading(int unit, double watts)
    {
        CircuitState& c = m_state.circuits[std::size_t(unit - 1)];
        c.hasReading = true;
        c.powerW = watts;
        c.currentA = watts / 240;
        c.energyKwh += 0.0001;
        c.todayKwh += 0.0001;
        c.lastReading = QDateTime::currentDateTime();
        m_state.time = c.lastReading;
        emit readingTaken(unit);
    }
};

double cpuSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Starts the peak memory afresh, so it tells the streams' peak and not the report's.
void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

long peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One GET, read to its end; the body's size, or -1.
qint64 fetch(quint16 port, const QByteArray& target)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return -1;
    const QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::send(fd, request.constData(), std::size_t(request.size()), MSG_NOSIGNAL) != request.size()) {
        ::close(fd);
        return -1;
    }
    qint64 total = 0;
    char buffer[65536];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        total += n;
    ::close(fd);
    return total;
}

void writeYear(const QString& folder, const QDate& last)
{
    std::int64_t total[16] = {};
    std::int64_t samples[16] = {};
    for (int d = 364; d >= 0; --d) {
        const QDate date = last.addDays(-d);
        const QByteArray day = date.toString(QStringLiteral("MM-dd-yyyy")).toLatin1();
        QByteArray log;
        for (int m = 0; m < 1440; ++m)
            for (int unit = 1; unit <= 3; ++unit) {
                total[unit] += (400 + unit * 50 + (m % 60)) * 10;
                samples[unit] += 10;
                char line[96];
                const int n = std::snprintf(line, sizeof line, "%s\\%02d:%02d:07\\%lld\\%lld\\%d\\\r\n", day.constData(),
                                            m / 60, m % 60, static_cast<long long>(total[unit]),
                                            static_cast<long long>(samples[unit]), unit);
                log.append(line, n);
            }
        QFile file(QDir(folder).filePath(QStringLiteral("Mains%1.txt").arg(QString::fromLatin1(day))));
        if (!file.open(QIODevice::WriteOnly) || file.write(log) != log.size()) {
            std::fprintf(stderr, "bench_web: cannot write %s\n", qPrintable(file.fileName()));
            std::exit(1);
        }
    }
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// (a)
void reportAgainstWc(quint16 port, const QString& folder, const QDate& last, int rounds)
{
    const QByteArray target = "/api/v1/report?from=" + last.addDays(-364).toString(QStringLiteral("MM-dd-yyyy")).toLatin1()
        + "&to=" + last.toString(QStringLiteral("MM-dd-yyyy")).toLatin1() + "&by=day";
    QStringList logs = QDir(folder).entryList({QStringLiteral("Mains*.txt")}, QDir::Files);
    std::vector<double> report, wc, direct;
    qint64 bytes = 0;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        QProcess count;
        count.setWorkingDirectory(folder);
        count.start(QStringLiteral("wc"), QStringList{QStringLiteral("-l")} + logs);
        count.waitForFinished(60000);
        wc.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        bytes = fetch(port, target);
        report.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        const ReportProgramResult program = runReportProgram(
            {QStringLiteral("--from"), last.addDays(-364).toString(QStringLiteral("MM-dd-yyyy")), QStringLiteral("--to"),
             last.toString(QStringLiteral("MM-dd-yyyy")), QStringLiteral("--format"), QStringLiteral("json")},
            folder);
        direct.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (program.out.isEmpty())
            std::exit(1);
    }
    const double r = medianOf(report);
    const double w = medianOf(wc);
    std::printf("(a) /api/v1/report, a year by day (365 logs, %lld bytes of JSON): %.1f ms; wc -l over the same files: %.1f ms\n",
                static_cast<long long>(bytes), r, w);
    std::printf("    report / wc -l = %.2f (goal <= 1.5); corvane-report's code called directly: %.1f ms, %.2f of wc -l\n", r / w,
                medianOf(direct), medianOf(direct) / w);
}

// (b) The stream's CPU with `listeners` event streams open, over `seconds`.
struct StreamFigures {
    double mainCore = 0;   // the main thread, as a fraction of a core
    double serverCore = 0; // the whole process less the listeners' reading thread
    long long eventsPerListener = 0;
    long long readings = 0;
};

StreamFigures streamWith(BenchSource& source, quint16 port, int listeners, int seconds)
{
    std::vector<int> fds;
    for (int i = 0; i < listeners; ++i) {
        const int fd = connectTo(port);
        const QByteArray request = "GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        ::send(fd, request.constData(), std::size_t(request.size()), MSG_NOSIGNAL);
        fds.push_back(fd);
    }
    std::atomic<bool> stop{false};
    std::atomic<double> readerCpu{0};
    std::vector<long long> events(std::size_t(listeners), 0);
    std::thread reader([&] {
        const double start = cpuSeconds(RUSAGE_THREAD);
        std::vector<pollfd> polls;
        for (int fd : fds)
            polls.push_back({fd, POLLIN, 0});
        char buffer[65536];
        while (!stop) {
            if (::poll(polls.data(), polls.size(), 50) <= 0)
                continue;
            for (std::size_t i = 0; i < polls.size(); ++i)
                if (polls[i].revents & POLLIN) {
                    const ssize_t n = ::recv(polls[i].fd, buffer, sizeof buffer, 0);
                    for (ssize_t k = 0; k + 6 < n; ++k)
                        if (buffer[k] == 'e' && std::memcmp(buffer + k, "event: reading", 14) == 0)
                            ++events[i];
                }
        }
        readerCpu = cpuSeconds(RUSAGE_THREAD) - start;
    });
    // Let the streams open.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    // 678 readings a second, in a piece every 20 ms as a line delivers them.
    long long sent = 0;
    QElapsedTimer wall;
    wall.start();
    const double main0 = cpuSeconds(RUSAGE_THREAD);
    const double all0 = cpuSeconds(RUSAGE_SELF);
    QTimer pieces;
    pieces.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pieces, &QTimer::timeout, [&] {
        const long long due = wall.elapsed() * 678 / 1000;
        for (; sent < due; ++sent)
            source.reading(int(sent % 15) + 1, 100 + double(sent % 900));
    });
    pieces.start(20);
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    pieces.stop();
    const double elapsed = double(wall.elapsed()) / 1000;
    const double mainCpu = cpuSeconds(RUSAGE_THREAD) - main0;
    const double allCpu = cpuSeconds(RUSAGE_SELF) - all0;
    // The last events on their way.
    QElapsedTimer drain;
    drain.start();
    while (drain.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    stop = true;
    reader.join();
    for (int fd : fds)
        ::close(fd);

    StreamFigures figures;
    figures.mainCore = mainCpu / elapsed;
    figures.serverCore = (allCpu - readerCpu) / elapsed;
    figures.readings = sent;
    figures.eventsPerListener = listeners ? *std::min_element(events.begin(), events.end()) : 0;
    return figures;
}

// (c)
void pageReady(const QString& folder, int rounds)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        std::printf("(c) page ready: node is not installed, not measured\n");
        return;
    }
    QProcess host;
    host.start(QStringLiteral(CORVANE_WEB_PAGE_HOST), {QStringLiteral("--data"), folder, QStringLiteral("--days"), QStringLiteral("365")});
    if (!host.waitForReadyRead(120000)) {
        std::printf("(c) page ready: the host did not start\n");
        return;
    }
    const QByteArray line = host.readLine();
    const QByteArray port = line.mid(5).trimmed();
    QProcess driver;
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(node, {QStringLiteral(CORVANE_SOURCE_DIR "/bench/page-ready.mjs"),
                        QStringLiteral("http://127.0.0.1:%1/").arg(QString::fromLatin1(port)), QString::number(rounds)});
    driver.waitForFinished(180000);
    const QByteArray out = driver.readAllStandardOutput().trimmed();
    host.closeWriteChannel();
    host.waitForFinished(5000);
    bool ok = false;
    const double ms = out.toDouble(&ok);
    if (!ok) {
        std::printf("(c) page ready: the driver said \"%s\"\n", out.constData());
        return;
    }
    std::printf("(c) the page in headless Chromium over loopback, a year of logs in the folder: first chart drawn %.0f ms after navigation (median of %d)\n",
                ms, rounds);
    std::printf("    page ready / goal of 300 ms = %.2f (goal <= 1)\n", ms / 300);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    QTemporaryDir folder;
    const QDate last = QDate::currentDate();
    writeYear(folder.path(), last);

    BenchSource source;
    source.m_state.monitor = QStringLiteral("bench");
    source.m_state.line = FolderLine::Up;
    for (int unit = 1; unit <= 15; ++unit) {
        CircuitState c;
        c.unit = unit;
        c.name = QStringLiteral("Circuit %1").arg(unit);
        source.m_state.circuits.push_back(c);
    }
    WebOptions options;
    options.address.port = 0;
    WebServer server(folder.path(), source, options);
    QString problem;
    if (!server.start(&problem)) {
        std::fprintf(stderr, "bench_web: %s\n", qPrintable(problem));
        return 1;
    }
    std::printf("bench_web\n");
    reportAgainstWc(server.port(), folder.path(), last, quick ? 3 : 7);

    const int seconds = quick ? 3 : 10;
    resetPeakRss();
    const long rssBefore = peakRssKb();
    const StreamFigures none = streamWith(source, server.port(), 0, seconds);
    const StreamFigures hundred = streamWith(source, server.port(), 100, seconds);
    std::printf("(b) %lld readings in %d s (a 115200-baud line's rate, from a fake source):\n", hundred.readings, seconds);
    std::printf("    no listener:    main thread %.4f of a core, whole server %.4f\n", none.mainCore, none.serverCore);
    std::printf("    100 listeners:  main thread %.4f of a core, whole server %.4f; every listener got >= %lld of %lld events\n",
                hundred.mainCore, hundred.serverCore, hundred.eventsPerListener, hundred.readings);
    std::printf("    100 listeners / none: main thread %.2f, whole server %.2f (goal: main thread <= 0.05 of a core)\n",
                none.mainCore > 0 ? hundred.mainCore / none.mainCore : 0.0,
                none.serverCore > 0 ? hundred.serverCore / none.serverCore : 0.0);
    std::printf("    peak memory %.1f MB (%.1f MB before the streams; goal <= 40 MB)\n", double(peakRssKb()) / 1024,
                double(rssBefore) / 1024);

    QTemporaryDir pageFolder;
    pageReady(pageFolder.path(), quick ? 3 : 7);
    return 0;
}
