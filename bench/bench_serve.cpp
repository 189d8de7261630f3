// What corvane-serve costs and how soon a record reaches a subscriber, measured in one run of
// the built programs: corvane-logger logs a stream of reading packets at 115200 baud from a
// pseudo-terminal into a folder, corvane-serve follows that folder into a mosquitto on a
// loopback port, and a subscriber takes every circuit's state.
//  (a) latency from a record's append to its state at the subscriber (median, 99th
//      percentile, worst): a line counts as appended when this program, woken by the same
//      inotify event as the follower, finds it whole in the log; the k-th state of a unit
//      stands for the k-th record of that unit;
//  (b) corvane-serve's CPU while following that stream, at a household's pace (every circuit
//      once a second) and while the folder is quiet, as fractions of one core, beside the
//      logger's own CPU for the same stream;
//  (c) corvane-serve's peak resident memory (VmHWM).
// corvane-serve gathers the readings of a few milliseconds into one state per circuit, so a
// state stands for the newest record it carries and for every record of that unit before it
// not yet covered: each record's latency runs from its append to the first state that covers
// it. The records' currents cycle through several values, and each appended line is taken
// as the follower takes it (FollowedDay), so a state's current tells which record it carries.
//
//   bench_serve [OTHER_CORVANE_SERVE ...]
// runs the same stream once with the built corvane-serve and once with each other one given
// (another build of it, to compare), and prints their figures side by side.
#include "device/PacketEncoder.h"
#include "follow/FolderInputs.h"
#include "follow/FollowedDay.h"
#include "support/PseudoTerminal.h"

#include "MqttBroker.h"
#include "MqttProbe.h"

#include "BenchProcess.h"
#include "LineStream.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace corvane;

namespace {

qint64 nowNs()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

[[noreturn]] void fail(const char* why)
{
    std::fprintf(stderr, "bench_serve: %s\n", why);
    std::exit(1);
}

// Watches the folder as the follower does and notes when each whole record line appears, per unit.
class AppendWatch {
public:
    explicit AppendWatch(const QString& folder) : m_folder(folder)
    {
        m_fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MODIFY | IN_CREATE);
        m_thread = std::thread([this] { run(); });
    }
    ~AppendWatch()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    // From now on, lines are noted.
    void mark()
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_noting = true;
        for (auto& times : m_appended)
            times.clear();
    }
    struct Appended {
        qint64 at = 0;     // when it was found whole in the log
        double amps = 0;   // its current as the follower takes it, to the milliamp
    };
    std::array<std::deque<Appended>, 16> appended()
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        return m_appended;
    }

private:
    void run()
    {
        char events[8192];
        while (!m_stop) {
            pollfd fd{m_fd, POLLIN, 0};
            if (::poll(&fd, 1, 100) <= 0)
                continue;
            while (::read(m_fd, events, sizeof events) > 0) {
            }
            const qint64 at = nowNs();
            readNew(at);
        }
    }
    void readNew(qint64 at)
    {
        const QString name = QStringLiteral("Mains") + QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy")) + QStringLiteral(".txt");
        QFile log(QDir(m_folder).filePath(name));
        if (!log.open(QIODevice::ReadOnly) || !log.seek(m_offset))
            return;
        m_partial += log.readAll();
        m_offset = log.pos();
        qsizetype start = 0;
        for (qsizetype end; (end = m_partial.indexOf('\n', start)) >= 0; start = end + 1) {
            qsizetype last = end;
            if (last > start && m_partial[last - 1] == '\r')
                --last;
            const auto taken = m_day.take(m_partial.constData() + start, m_partial.constData() + last);
            if (!taken || !taken->drawn) // a record that gives no reading publishes nothing
                continue;
            const std::lock_guard<std::mutex> hold(m_lock);
            if (m_noting)
                m_appended[std::size_t(taken->unit)].push_back({at, std::round(taken->amps * 1000) / 1000});
        }
        m_partial.remove(0, start);
    }

    QString m_folder;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    qint64 m_offset = 0;
    QByteArray m_partial;
    std::mutex m_lock;
    bool m_noting = false;
    std::array<std::deque<Appended>, 16> m_appended;
    FollowedDay m_day{readFolderInputs(m_folder).settings, nullptr, QDate::currentDate(), {}};
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

struct Figures {
    double streamSeconds = 0;
    qint64 sent = 0;
    std::size_t records = 0;
    std::size_t states = 0;
    std::size_t covered = 0;
    double median = -1, p99 = -1, worst = -1;
    double streamCpu = 0, loggerCpu = 0, paceCpu = 0, quietCpu = 0, peak = -1;
};

// One run of the stream with the corvane-serve at servePath.
Figures runWith(const QString& servePath)
{
    Figures figures;
    QTemporaryDir folder;
    test::PseudoTerminal device;
    test::MqttBroker broker;
    if (!folder.isValid() || !device.isValid())
        fail("no pseudo-terminal");
    if (!broker.start())
        fail("mosquitto did not start");
    AppendWatch watch(folder.path());
    test::MqttProbe probe(broker.port(), {QStringLiteral("corvane/bench/circuit/+/state")});
    if (!probe.waitConnected())
        fail("the subscriber did not connect");

    QProcess logger;
    QProcess serve;
    if (!bench::startProgram(logger, QStringLiteral(CORVANE_LOGGER_PATH),
                             {QStringLiteral("--data"), folder.path(), QStringLiteral("--device"), device.slavePath(),
                              QStringLiteral("--baud"), QStringLiteral("115200")})
        || !bench::startProgram(serve, servePath,
                                {QStringLiteral("--data"), folder.path(), QStringLiteral("--monitor"), QStringLiteral("bench"),
                                 QStringLiteral("--mqtt"), broker.url()}))
        fail("a program did not start");
    if (!bench::pollUntil([&] { return device.openedAsPort(); }, 5000))
        fail("the logger never opened the line");
    QThread::msleep(1000); // past both start-ups

    // The folder quiet.
    const qint64 servePid = serve.processId();
    const int quietMs = 3000;
    QElapsedTimer wall;
    wall.start();
    double cpu0 = bench::cpuSecondsOf(servePid);
    QThread::msleep(quietMs);
    figures.quietCpu = (bench::cpuSecondsOf(servePid) - cpu0) / (double(wall.elapsed()) / 1000.0);

    // 115200 baud: 11520 characters a second, in a piece every 20 ms. Display value 50 x unit
    // and 0 to 6 more, one more each record of the unit, so that a state tells which of the
    // unit's last seven records it carries.
    watch.mark();
    probe.clear();
    const int streamMs = 10000;
    quint32 round = 0;
    std::array<quint32, 16> totals{};
    std::array<quint32, 16> samples{};
    wall.restart();
    cpu0 = bench::cpuSecondsOf(servePid);
    const double loggerCpu0 = bench::cpuSecondsOf(logger.processId());
    const auto nextPacket = [&] {
        ++round;
        const int unit = int(round % 15) + 1;
        const auto u = std::size_t(unit);
        samples[u] += 1000;
        totals[u] += 1000 * quint32(410 + 50 * unit + int(round / 15 % 7));
        ++figures.sent;
        return encodeReadingPacket(unit, totals[u], samples[u]);
    };
    if (bench::streamPackets(device, streamMs, nextPacket, [](int ms) { QThread::msleep(quint64(ms)); }) < 0)
        fail("the line would not take the stream");
    figures.streamSeconds = double(wall.elapsed()) / 1000.0;
    figures.streamCpu = (bench::cpuSecondsOf(servePid) - cpu0) / figures.streamSeconds;
    figures.loggerCpu = (bench::cpuSecondsOf(logger.processId()) - loggerCpu0) / figures.streamSeconds;
    auto countAppended = [&] {
        std::size_t n = 0;
        for (const auto& records : watch.appended())
            n += records.size();
        return n;
    };
    // Until the states stop coming, or 5 s.
    QElapsedTimer waited;
    waited.start();
    for (std::size_t before = 0; waited.elapsed() < 5000;) {
        QThread::msleep(300);
        const std::size_t now = probe.messages().size();
        if (now == before && countAppended() > 0)
            break;
        before = now;
    }

    const auto appended = watch.appended();
    figures.records = countAppended();

    // A household's pace: every circuit once a second.
    const int paceMs = 5000;
    wall.restart();
    const double paceCpu0 = bench::cpuSecondsOf(servePid);
    for (qint64 next = 0; wall.elapsed() < paceMs; next += 1000) {
        QByteArray packets;
        for (int unit = 1; unit <= 15; ++unit) {
            const auto u = std::size_t(unit);
            samples[u] += 1000;
            totals[u] += 1000 * quint32(410 + 50 * unit);
            packets += encodeReadingPacket(unit, totals[u], samples[u]);
        }
        if (!device.write(packets))
            fail("the line would not take the packets");
        const qint64 wait = next + 1000 - wall.elapsed();
        if (wait > 0)
            QThread::msleep(quint64(wait));
    }
    figures.paceCpu = (bench::cpuSecondsOf(servePid) - paceCpu0) / (double(wall.elapsed()) / 1000.0);

    // Each state covers the unit's records up to the first one not yet covered whose current
    // it carries.
    std::array<std::size_t, 16> covered{};
    std::array<QByteArray, 16> lastState;
    std::vector<double> latencies;
    for (const test::MqttProbe::Message& message : probe.messages()) {
        const QJsonObject state = QJsonDocument::fromJson(message.payload).object();
        const int unit = state[QStringLiteral("unit")].toInt();
        if (unit < 1 || unit > 15 || !state[QStringLiteral("current_a")].isDouble())
            continue;
        const auto u = std::size_t(unit);
        // A state sent again unchanged (all of them, as a new circuit appears) is no new record.
        if (message.payload == lastState[u])
            continue;
        lastState[u] = message.payload;
        ++figures.states;
        const double amps = state[QStringLiteral("current_a")].toDouble();
        const auto& records = appended[u];
        for (std::size_t j = covered[u]; j < records.size() && j < covered[u] + 7; ++j) {
            if (std::abs(records[j].amps - amps) > 0.0005)
                continue;
            for (std::size_t r = covered[u]; r <= j; ++r)
                latencies.push_back(double(message.receivedNs - records[r].at) / 1e6);
            covered[u] = j + 1;
            break;
        }
    }
    figures.covered = latencies.size();
    figures.median = percentile(latencies, 0.5);
    figures.p99 = percentile(latencies, 0.99);
    figures.worst = percentile(latencies, 1.0);
    figures.peak = bench::peakMebibytesOf(servePid);
    ::kill(pid_t(serve.processId()), SIGTERM);
    ::kill(pid_t(logger.processId()), SIGTERM);
    serve.waitForFinished(5000);
    logger.waitForFinished(5000);
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList programs{QStringLiteral(CORVANE_SERVE_PATH)};
    for (int i = 1; i < argc; ++i)
        programs << QString::fromLocal8Bit(argv[i]);
    std::vector<Figures> runs;
    for (const QString& program : programs)
        runs.push_back(runWith(program));

    std::printf("corvane-logger at 115200 baud on a pseudo-terminal, corvane-serve following its folder into mosquitto, one run each\n");
    for (std::size_t i = 0; i < std::size_t(programs.size()); ++i)
        std::printf("  [%zu] %s\n", i, qPrintable(i == 0 ? QStringLiteral("this build's corvane-serve") : programs[qsizetype(i)]));
    const auto row = [&](const char* what, const char* format, auto value) {
        std::printf("  %-58s", what);
        for (const Figures& f : runs)
            std::printf(format, value(f));
        std::printf("\n");
    };
    std::printf("  %-58s", "");
    for (std::size_t i = 0; i < runs.size(); ++i)
        std::printf("%12s", qPrintable(QStringLiteral("[%1]").arg(i)));
    std::printf("\n");
    row("stream seconds", "%12.1f", [](const Figures& f) { return f.streamSeconds; });
    row("packets sent", "%12lld", [](const Figures& f) { return (long long)f.sent; });
    row("records appended (readings)", "%12zu", [](const Figures& f) { return f.records; });
    row("records/s", "%12.0f", [](const Figures& f) { return double(f.records) / f.streamSeconds; });
    row("states received", "%12zu", [](const Figures& f) { return f.states; });
    row("records covered by a state", "%12zu", [](const Figures& f) { return f.covered; });
    row("latency append -> subscriber, median ms", "%12.2f", [](const Figures& f) { return f.median; });
    row("latency p99 ms (goal <= 100)", "%12.2f", [](const Figures& f) { return f.p99; });
    row("latency worst ms", "%12.2f", [](const Figures& f) { return f.worst; });
    row("CPU following the stream, of one core (goal <= 0.02)", "%12.4f", [](const Figures& f) { return f.streamCpu; });
    row("the logger's CPU for the same stream", "%12.4f", [](const Figures& f) { return f.loggerCpu; });
    row("CPU per record, us", "%12.1f",
        [](const Figures& f) { return f.records ? f.streamCpu * f.streamSeconds / double(f.records) * 1e6 : 0.0; });
    row("CPU at a household's pace (15 circuits once a second)", "%12.5f", [](const Figures& f) { return f.paceCpu; });
    row("CPU with the folder quiet", "%12.5f", [](const Figures& f) { return f.quietCpu; });
    row("peak memory (VmHWM), MiB (goal <= 30)", "%12.1f", [](const Figures& f) { return f.peak; });
    for (const Figures& f : runs)
        if (f.covered == 0)
            return 1;
    return 0;
}
