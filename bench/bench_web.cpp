// The web side of corvane-serve, each figure measured side by side in one run:
//  (a) /api/v1/report for a year by day, against `wc -l` over the same 365 logs;
//  (b) 100 event-stream listeners while readings come at the rate of a 115200-baud line
//      (17-byte packets: 678 a second), against the same stream with no listener: CPU of
//      the main thread (the follower's) and of the whole server as fractions of a core,
//      the events every listener got, and the peak memory. The readings come from a fake
//      source at that rate, sent through the same signal the follower sends;
//  (c) the page in headless Chromium over loopback with a year of logs in the folder: the
//      time from navigation to the first chart drawn (bench/page-ready.mjs), against the
//      goal of 300 ms;
//  (d) the built programs: corvane-logger logging a 115200-baud stream from a pseudo-terminal
//      and corvane-serve --http following its folder (no broker: its MQTT side waits), with
//      no listener and then with 100 event-stream listeners: corvane-serve's CPU (all its
//      threads) as a fraction of a core, the events each listener got against the records
//      logged, and corvane-serve's peak memory.
//
//   bench_web [--quick]
#include "BenchProcess.h"
#include "follow/FolderSource.h"
#include "report/ReportProgram.h"
#include "support/HttpClient.h"
#include "support/WaitUntil.h"
#include "web/WebServer.h"
#ifdef CORVANE_SERVE_PATH
#include "LineStream.h"
#include "device/PacketEncoder.h"
#include "support/PseudoTerminal.h"
#endif

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <arpa/inet.h>
#include <atomic>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <time.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace corvane;
using namespace corvane::bench;
using corvane::test::runEventLoopFor;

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

// This process's peak memory, in MiB.
double ownPeakMebibytes() { return peakMebibytesOf(QCoreApplication::applicationPid()); }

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
        bytes = test::request(port, "GET", target, {}, 60000).body.size();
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

// `count` event streams on the port, read on a thread of their own that counts each one's
// reading events.
class Listeners {
public:
    Listeners(quint16 port, int count) : m_events(std::size_t(count), 0)
    {
        for (int i = 0; i < count; ++i) {
            const int fd = test::connectLoopback(port);
            test::sendAll(fd, "GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            m_fds.push_back(fd);
        }
        m_reader = std::thread([this] { read(); });
    }
    ~Listeners()
    {
        m_stop = true;
        m_reader.join();
        for (int fd : m_fds)
            ::close(fd);
    }
    // The fewest reading events any listener got so far.
    long long fewestEvents() const
    {
        std::lock_guard lock(m_mutex);
        return m_events.empty() ? 0 : *std::min_element(m_events.begin(), m_events.end());
    }
    // The CPU the reading thread has used so far, in seconds.
    double readerCpu()
    {
        clockid_t clock;
        timespec used{};
        if (::pthread_getcpuclockid(m_reader.native_handle(), &clock) != 0 || ::clock_gettime(clock, &used) != 0)
            return 0;
        return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
    }

private:
    void read()
    {
        std::vector<pollfd> polls;
        for (int fd : m_fds)
            polls.push_back({fd, POLLIN, 0});
        char buffer[65536];
        while (!m_stop) {
            if (::poll(polls.data(), polls.size(), 50) <= 0)
                continue;
            for (std::size_t i = 0; i < polls.size(); ++i)
                if (polls[i].revents & POLLIN) {
                    const ssize_t n = ::recv(polls[i].fd, buffer, sizeof buffer, 0);
                    long long found = 0;
                    for (ssize_t k = 0; k + 14 <= n; ++k)
                        if (buffer[k] == 'e' && std::memcmp(buffer + k, "event: reading", 14) == 0)
                            ++found;
                    std::lock_guard lock(m_mutex);
                    m_events[i] += found;
                }
        }
    }

    std::vector<int> m_fds;
    mutable std::mutex m_mutex;
    std::vector<long long> m_events;
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
};

StreamFigures streamWith(BenchSource& source, quint16 port, int listeners, int seconds)
{
    auto streams = std::make_unique<Listeners>(port, listeners);
    runEventLoopFor(300); // the streams open

    // 678 readings a second, in a piece every 20 ms as a line delivers them.
    long long sent = 0;
    QElapsedTimer wall;
    wall.start();
    const double main0 = cpuSeconds(RUSAGE_THREAD);
    const double all0 = cpuSeconds(RUSAGE_SELF);
    const double reader0 = streams->readerCpu();
    QTimer pieces;
    pieces.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pieces, &QTimer::timeout, [&] {
        const long long due = wall.elapsed() * 678 / 1000;
        for (; sent < due; ++sent)
            source.reading(int(sent % 15) + 1, 100 + double(sent % 900));
    });
    pieces.start(20);
    runEventLoopFor(seconds * 1000);
    pieces.stop();
    const double elapsed = double(wall.elapsed()) / 1000;
    const double mainCpu = cpuSeconds(RUSAGE_THREAD) - main0;
    const double allCpu = cpuSeconds(RUSAGE_SELF) - all0 - (streams->readerCpu() - reader0);
    runEventLoopFor(300); // the last events on their way
    const long long events = streams->fewestEvents();
    streams.reset();

    StreamFigures figures;
    figures.mainCore = mainCpu / elapsed;
    figures.serverCore = allCpu / elapsed;
    figures.readings = sent;
    figures.eventsPerListener = events;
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


#ifdef CORVANE_SERVE_PATH
// (d)
quint16 freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

void realPrograms(int seconds)
{
    QTemporaryDir folder;
    test::PseudoTerminal line;
    const quint16 port = freePort();
    const quint16 noBroker = freePort();
    QProcess logger;
    const bool loggerStarted = startProgram(logger, QStringLiteral(CORVANE_LOGGER_PATH),
                                            loggerArguments(folder.path(), line.slavePath(), kStreamBaud));
    QProcess serve;
    const bool serveStarted = startProgram(
        serve, QStringLiteral(CORVANE_SERVE_PATH),
        {QStringLiteral("--data"), folder.path(), QStringLiteral("--monitor"), QStringLiteral("bench"), QStringLiteral("--mqtt"),
         QStringLiteral("mqtt://127.0.0.1:%1").arg(noBroker), QStringLiteral("--http"), QStringLiteral("127.0.0.1:%1").arg(port)});
    if (!loggerStarted || !serveStarted) {
        std::printf("(d) the built programs did not start\n");
        return;
    }
    QElapsedTimer waited;
    waited.start();
    while (!line.openedAsPort() || test::get(port, "/api/v1/live").status == 0) {
        if (waited.elapsed() > 10000) {
            std::printf("(d) the logger never opened the line, or corvane-serve never answered\n");
            return;
        }
        runEventLoopFor(20);
    }
    runEventLoopFor(1000); // past both start-ups

    std::array<quint32, 16> totals{};
    std::array<quint32, 16> samples{};
    quint32 round = 0;
    const qint64 pid = serve.processId();
    struct Phase {
        double core = 0;
        double mainCore = 0; // its main thread: the follower and the web side's publishing
        long long sent = 0;
        long long events = 0;
    };
    auto phase = [&](int listeners) {
        auto streams = std::make_unique<Listeners>(port, listeners);
        runEventLoopFor(500);
        const long long before = streams->fewestEvents();
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = cpuSecondsOf(pid);
        const double main0 = cpuSecondsOfThread(pid, pid);
        Phase p;
        // Every unit in turn, its totals growing by one interval per packet.
        p.sent = streamPackets(
            line, seconds * 1000,
            [&] {
                ++round;
                const auto u = std::size_t(round % 15 + 1);
                samples[u] += 1000;
                totals[u] += 1000 * quint32(410 + 50 * u + round / 15 % 2);
                return encodeReadingPacket(int(u), totals[u], samples[u]);
            },
            runEventLoopFor);
        p.core = (cpuSecondsOf(pid) - cpu0) / (double(wall.elapsed()) / 1000.0);
        p.mainCore = (cpuSecondsOfThread(pid, pid) - main0) / (double(wall.elapsed()) / 1000.0);
        runEventLoopFor(1000); // the last records through the logger, the follower and the streams
        p.events = streams->fewestEvents() - before;
        return p;
    };
    const Phase none = phase(0);
    const Phase hundred = phase(100);
    std::printf("(d) the built programs, corvane-logger at 115200 baud on a pseudo-terminal, corvane-serve --http following its folder:\n");
    std::printf("    no listener:   corvane-serve %.4f of a core, its main thread (the follower) %.4f (%lld packets sent in %d s)\n",
                none.core, none.mainCore, none.sent, seconds);
    std::printf("    100 listeners: corvane-serve %.4f of a core, its main thread %.4f (%lld packets sent); every listener got >= %lld reading events\n",
                hundred.core, hundred.mainCore, hundred.sent, hundred.events);
    std::printf("    100 listeners / none = %.2f, main thread %.2f (goal: the follower <= 0.05 of a core); corvane-serve's peak memory %.1f MB (goal <= 40 MB)\n",
                none.core > 0 ? hundred.core / none.core : 0.0, none.mainCore > 0 ? hundred.mainCore / none.mainCore : 0.0,
                peakMebibytesOf(pid));
    serve.terminate();
    logger.terminate();
    serve.waitForFinished(5000);
    logger.waitForFinished(5000);
}
#endif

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
    const double rssBefore = ownPeakMebibytes();
    const StreamFigures none = streamWith(source, server.port(), 0, seconds);
    const StreamFigures hundred = streamWith(source, server.port(), 100, seconds);
    std::printf("(b) %lld readings in %d s (a 115200-baud line's rate, from a fake source):\n", hundred.readings, seconds);
    std::printf("    no listener:    main thread %.4f of a core, whole server %.4f\n", none.mainCore, none.serverCore);
    std::printf("    100 listeners:  main thread %.4f of a core, whole server %.4f; every listener got >= %lld of %lld events\n",
                hundred.mainCore, hundred.serverCore, hundred.eventsPerListener, hundred.readings);
    std::printf("    100 listeners / none: main thread %.2f, whole server %.2f (goal: main thread <= 0.05 of a core)\n",
                none.mainCore > 0 ? hundred.mainCore / none.mainCore : 0.0,
                none.serverCore > 0 ? hundred.serverCore / none.serverCore : 0.0);
    std::printf("    peak memory %.1f MB (%.1f MB before the streams; goal <= 40 MB)\n", ownPeakMebibytes(),
                rssBefore);

    QTemporaryDir pageFolder;
    pageReady(pageFolder.path(), quick ? 3 : 7);
#ifdef CORVANE_SERVE_PATH
    realPrograms(quick ? 3 : 10);
#endif
    return 0;
}
