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
#include "device/PacketEncoder.h"
#include "support/PseudoTerminal.h"

#include "MqttBroker.h"
#include "MqttProbe.h"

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

using namespace corvane;

namespace {

double cpuSecondsOf(qint64 pid)
{
    double seconds = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task) + QStringLiteral("/schedstat"));
        if (schedstat.open(QIODevice::ReadOnly))
            seconds += schedstat.readAll().split(' ').front().toDouble() / 1e9;
    }
    return seconds;
}

double peakMebibytesOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return -1;
}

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
    std::array<std::deque<qint64>, 16> appended()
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
            const QList<QByteArray> fields = m_partial.mid(start, end - start).split('\\');
            const int unit = fields.size() >= 5 ? fields[4].toInt() : 0;
            const std::lock_guard<std::mutex> hold(m_lock);
            if (m_noting && unit >= 1 && unit <= 15)
                m_appended[std::size_t(unit)].push_back(at);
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
    std::array<std::deque<qint64>, 16> m_appended;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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
    logger.setStandardErrorFile(QProcess::nullDevice());
    logger.start(QStringLiteral(CORVANE_LOGGER_PATH), {QStringLiteral("--data"), folder.path(), QStringLiteral("--device"),
                                                       device.slavePath(), QStringLiteral("--baud"), QStringLiteral("115200")});
    QProcess serve;
    serve.setStandardErrorFile(QProcess::nullDevice());
    serve.start(QStringLiteral(CORVANE_SERVE_PATH), {QStringLiteral("--data"), folder.path(), QStringLiteral("--monitor"),
                                                     QStringLiteral("bench"), QStringLiteral("--mqtt"), broker.url()});
    if (!logger.waitForStarted(5000) || !serve.waitForStarted(5000))
        fail("a program did not start");
    QElapsedTimer waited;
    waited.start();
    while (!device.openedAsPort()) {
        if (waited.elapsed() > 5000)
            fail("the logger never opened the line");
        QThread::msleep(10);
    }
    QThread::msleep(1000); // past both start-ups

    // The folder quiet.
    const qint64 servePid = serve.processId();
    const int quietMs = 3000;
    QElapsedTimer wall;
    wall.start();
    double cpu0 = cpuSecondsOf(servePid);
    QThread::msleep(quietMs);
    const double quietCpu = (cpuSecondsOf(servePid) - cpu0) / (double(wall.elapsed()) / 1000.0);

    // 115200 baud: 11520 characters a second, in a piece every 20 ms. Display value 50 x unit,
    // one more every other round, so that each record of a unit gives another state than the last.
    watch.mark();
    probe.clear();
    const int streamMs = 10000;
    const int charsPerPiece = 11520 / 50;
    QByteArray pending;
    qint64 sent = 0;
    quint32 round = 0;
    std::array<quint32, 16> totals{};
    std::array<quint32, 16> samples{};
    wall.restart();
    cpu0 = cpuSecondsOf(servePid);
    const double loggerCpu0 = cpuSecondsOf(logger.processId());
    for (qint64 next = 0; wall.elapsed() < streamMs; next += 20) {
        while (pending.size() < charsPerPiece) {
            ++round;
            const int unit = int(round % 15) + 1;
            const auto u = std::size_t(unit);
            samples[u] += 1000;
            totals[u] += 1000 * quint32(410 + 50 * unit + int(round / 15 % 2));
            pending += encodeReadingPacket(unit, totals[u], samples[u]);
            ++sent;
        }
        const qint64 wait = next - wall.elapsed();
        if (wait > 0)
            QThread::msleep(quint64(wait));
        if (!device.write(pending.left(charsPerPiece)))
            fail("the line would not take the stream");
        pending.remove(0, charsPerPiece);
    }
    const double streamSeconds = double(wall.elapsed()) / 1000.0;
    const double streamCpu = (cpuSecondsOf(servePid) - cpu0) / streamSeconds;
    const double loggerCpu = (cpuSecondsOf(logger.processId()) - loggerCpu0) / streamSeconds;
    // Until every record appended has reached the subscriber, or clearly will not.
    auto countAppended = [&] {
        std::size_t n = 0;
        for (const auto& times : watch.appended())
            n += times.size();
        return n;
    };
    // Until the states stop coming (every record's has come), or 5 s.
    waited.restart();
    for (std::size_t before = 0; waited.elapsed() < 5000;) {
        QThread::msleep(300);
        const std::size_t now = probe.messages().size();
        if (now == before && now >= countAppended())
            break;
        before = now;
    }

    const auto appended = watch.appended();
    const std::size_t records = countAppended();

    // A household's pace: every circuit once a second.
    const int paceMs = 5000;
    wall.restart();
    const double paceCpu0 = cpuSecondsOf(servePid);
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
    const double paceCpu = (cpuSecondsOf(servePid) - paceCpu0) / (double(wall.elapsed()) / 1000.0);
    std::array<std::size_t, 16> seen{};
    std::array<QByteArray, 16> lastState;
    std::vector<double> latencies;
    for (const test::MqttProbe::Message& message : probe.messages()) {
        const int unit = QJsonDocument::fromJson(message.payload).object()[QStringLiteral("unit")].toInt();
        if (unit < 1 || unit > 15)
            continue;
        const auto u = std::size_t(unit);
        // A state sent again unchanged (all of them, as a new circuit appears) is no new record.
        if (message.payload == lastState[u])
            continue;
        lastState[u] = message.payload;
        if (seen[u] < appended[u].size())
            latencies.push_back(double(message.receivedNs - appended[u][seen[u]]) / 1e6);
        ++seen[u];
    }
    const double peak = peakMebibytesOf(servePid);
    ::kill(pid_t(serve.processId()), SIGTERM);
    ::kill(pid_t(logger.processId()), SIGTERM);
    serve.waitForFinished(5000);
    logger.waitForFinished(5000);

    std::printf("corvane-logger at 115200 baud on a pseudo-terminal, corvane-serve following its folder into mosquitto, one run\n");
    std::printf("  stream: %.1f s, %lld packets sent, %zu records appended, %zu states received (%.0f records/s)\n", streamSeconds,
                (long long)sent, records, latencies.size(), double(records) / streamSeconds);
    std::printf("  latency append -> subscriber: median %.2f ms, p99 %.2f ms, worst %.2f ms (goal p99 <= 100 ms)\n",
                percentile(latencies, 0.5), percentile(latencies, 0.99), percentile(latencies, 1.0));
    std::printf("  corvane-serve CPU following the stream: %.4f of one core (goal <= 0.02); the logger's for the same stream: %.4f;"
                " serve / logger = %.2f\n",
                streamCpu, loggerCpu, loggerCpu > 0 ? streamCpu / loggerCpu : 0.0);
    std::printf("  corvane-serve CPU per record at that stream: %.1f us\n", records ? streamCpu * streamSeconds / double(records) * 1e6 : 0.0);
    std::printf("  corvane-serve CPU at a household's pace (15 circuits once a second, %d s): %.5f of one core (goal <= 0.02)\n",
                paceMs / 1000, paceCpu);
    std::printf("  corvane-serve CPU with the folder quiet (%d s): %.5f of one core\n", quietMs / 1000, quietCpu);
    std::printf("  corvane-serve peak memory (VmHWM): %.1f MiB (goal <= 30 MiB)\n", peak);
    return latencies.empty() ? 1 : 0;
}
