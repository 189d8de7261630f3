// What corvane-logger costs as a service, measured in one run of the built program on a
// pseudo-terminal:
//  (a) CPU while the line is open and silent, as a fraction of one core;
//  (b) CPU while a stream of reading packets fills the line at 115200 baud, as a fraction of
//      one core, with the records logged against the packets sent;
//  (c) a line faster than the log: the pseudo-terminal written as fast as it takes bytes, the
//      packets offered and logged a second and the peak memory (VmHWM) after it against
//      before it, which stays flat as the port is read only as fast as the log takes it;
//  (d) CPU while it waits for the device to come back after its line went away;
//  (e) its peak resident memory (VmHWM);
//  (f) a second logger ended by SIGTERM in the middle of a 115200-baud stream: the packets
//      written whole before the signal against the records it logged.
#include "device/PacketEncoder.h"
#include "support/PseudoTerminal.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace corvane;

namespace {

// CPU time of every thread of the process, to the nanosecond (the scheduler's own count;
// /proc/PID/stat counts in ticks of 10 ms, too coarse for an idle process).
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
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return -1;
}

qsizetype loggedLines(const QString& folder)
{
    qsizetype lines = 0;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("Mains*.txt")}, QDir::Files)) {
        QFile file(folder + u'/' + name);
        if (file.open(QIODevice::ReadOnly))
            lines += file.readAll().count('\n');
    }
    return lines;
}

[[noreturn]] void fail(const char* why)
{
    std::fprintf(stderr, "bench_logger: %s\n", why);
    std::exit(1);
}

} // namespace

int main()
{
    QTemporaryDir folder;
    test::PseudoTerminal device;
    if (!folder.isValid() || !device.isValid())
        fail("no pseudo-terminal");
    const QString slave = device.slavePath();

    QProcess logger;
    logger.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    logger.setStandardErrorFile(QProcess::nullDevice());
    logger.start(QStringLiteral(CORVANE_LOGGER_PATH),
                 {QStringLiteral("--data"), folder.path(), QStringLiteral("--device"), slave,
                  QStringLiteral("--baud"), QStringLiteral("115200")});
    if (!logger.waitForStarted(5000))
        fail("the logger did not start");
    const qint64 pid = logger.processId();
    QElapsedTimer waited;
    waited.start();
    while (!device.openedAsPort()) {
        if (waited.elapsed() > 5000)
            fail("the logger never opened the line");
        QThread::msleep(10);
    }
    QThread::msleep(300); // past its start-up

    // (a) Open and silent.
    const int idleMs = 5000;
    QElapsedTimer wall;
    wall.start();
    double cpu0 = cpuSecondsOf(pid);
    QThread::msleep(idleMs);
    const double idleCpu = (cpuSecondsOf(pid) - cpu0) / (double(wall.elapsed()) / 1000.0);

    // (b) 115200 baud: 11520 characters a second, in a piece every 20 ms.
    const int streamMs = 5000;
    const int charsPerPiece = 11520 / 50;
    QByteArray pending;
    qint64 sent = 0;
    quint32 round = 0;
    wall.restart();
    cpu0 = cpuSecondsOf(pid);
    for (qint64 next = 0; wall.elapsed() < streamMs; next += 20) {
        while (pending.size() < charsPerPiece) {
            ++round;
            const int unit = int(round % 15) + 1;
            const quint32 samples = 1000 * (round / 15 + 1);
            pending += encodeReadingPacket(unit, samples * quint32(400 + unit), samples);
            ++sent;
        }
        const qint64 wait = next - wall.elapsed();
        if (wait > 0)
            QThread::msleep(quint64(wait));
        if (!device.write(pending.left(charsPerPiece)))
            fail("the line would not take the stream");
        pending.remove(0, charsPerPiece);
    }
    // What is still in the piece being built was never sent whole, and a packet cut short is
    // dropped as the program drops one.
    sent -= qint64((pending.size() + 16) / 17);
    // Until the log has caught up, or clearly will not.
    waited.restart();
    while (loggedLines(folder.path()) < sent && waited.elapsed() < 5000)
        QThread::msleep(20);
    const double streamSeconds = double(wall.elapsed()) / 1000.0;
    const double streamCpu = (cpuSecondsOf(pid) - cpu0) / streamSeconds;
    const qsizetype logged = loggedLines(folder.path());

    // (c) As fast as the line takes it, for a while: whole packets, written without waiting.
    const double peakBeforeFlood = peakMebibytesOf(pid);
    const qsizetype loggedBeforeFlood = loggedLines(folder.path());
    const int floodMs = 5000;
    QByteArray flood;
    for (int i = 0; i < 4000; ++i) {
        ++round;
        const int unit = int(round % 15) + 1;
        const quint32 samples = 1000 * (round / 15 + 1);
        flood += encodeReadingPacket(unit, samples * quint32(400 + unit), samples);
    }
    ::fcntl(device.masterFd(), F_SETFL, ::fcntl(device.masterFd(), F_GETFL) | O_NONBLOCK);
    qint64 offeredBytes = 0;
    qsizetype at = 0;
    wall.restart();
    while (wall.elapsed() < floodMs) {
        const ssize_t put = ::write(device.masterFd(), flood.constData() + at, std::size_t(flood.size() - at));
        if (put > 0) {
            offeredBytes += put;
            at = (at + put) % flood.size();
        } else {
            QThread::usleep(200); // the line is full: the logger holds it back
        }
    }
    const double floodSeconds = double(wall.elapsed()) / 1000.0;
    const qsizetype loggedInFlood = loggedLines(folder.path()) - loggedBeforeFlood;
    const double peakAfterFlood = peakMebibytesOf(pid);
    QThread::msleep(500); // what the line still holds is logged

    // (d) The device goes away (its pseudo-terminal with it) and is waited for.
    device.closeMaster();
    QThread::msleep(500); // past the report of the lost line
    const int waitMs = 5000;
    wall.restart();
    cpu0 = cpuSecondsOf(pid);
    QThread::msleep(waitMs);
    const double waitingCpu = (cpuSecondsOf(pid) - cpu0) / (double(wall.elapsed()) / 1000.0);
    const double peak = peakMebibytesOf(pid);

    ::kill(pid_t(pid), SIGTERM);
    if (!logger.waitForFinished(5000))
        fail("the logger did not end on SIGTERM");

    // (f) SIGTERM while packets come at 115200 baud.
    test::PseudoTerminal second;
    if (!second.isValid())
        fail("no second pseudo-terminal");
    QTemporaryDir secondFolder;
    QProcess ended;
    ended.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    ended.setStandardErrorFile(QProcess::nullDevice());
    ended.start(QStringLiteral(CORVANE_LOGGER_PATH), {QStringLiteral("--data"), secondFolder.path(), QStringLiteral("--device"),
                                                      second.slavePath(), QStringLiteral("--baud"), QStringLiteral("115200")});
    if (!ended.waitForStarted(5000))
        fail("the second logger did not start");
    waited.restart();
    while (!second.openedAsPort()) {
        if (waited.elapsed() > 5000)
            fail("the second logger never opened the line");
        QThread::msleep(10);
    }
    QThread::msleep(300);
    qint64 beforeSignal = 0;
    wall.restart();
    for (qint64 next = 0; wall.elapsed() < 2000; next += 20) {
        QByteArray piece;
        for (int i = 0; i < charsPerPiece / 17; ++i) {
            ++round;
            const int unit = int(round % 15) + 1;
            const quint32 samples = 1000 * (round / 15 + 1);
            piece += encodeReadingPacket(unit, samples * quint32(400 + unit), samples);
        }
        const qint64 wait = next - wall.elapsed();
        if (wait > 0)
            QThread::msleep(quint64(wait));
        if (!second.write(piece))
            fail("the second line would not take the stream");
        beforeSignal += piece.size() / 17;
    }
    ::kill(pid_t(ended.processId()), SIGTERM);
    if (!ended.waitForFinished(5000))
        fail("the second logger did not end on SIGTERM");
    const qsizetype loggedBeforeEnd = loggedLines(secondFolder.path());

    std::printf("corvane-logger on a pseudo-terminal, one run\n");
    std::printf("  idle, line open and silent (%d s): CPU %.5f of one core\n", idleMs / 1000, idleCpu);
    std::printf("  115200 baud stream (%d s, %.0f packets/s): CPU %.4f of one core; records logged / packets sent = %lld / %lld = %.4f\n",
                streamMs / 1000, double(sent) / (streamMs / 1000.0), streamCpu, (long long)logged, (long long)sent,
                sent ? double(logged) / double(sent) : 0.0);
    std::printf("  CPU at 115200 baud / CPU idle: %.0f\n", idleCpu > 0 ? streamCpu / idleCpu : 0.0);
    std::printf("  line faster than the log (%d s): %.0f packets/s offered, %.0f records/s logged; peak memory "
                "after / before = %.1f / %.1f MiB = %.2f\n",
                floodMs / 1000, double(offeredBytes) / 17.0 / floodSeconds, double(loggedInFlood) / floodSeconds,
                peakAfterFlood, peakBeforeFlood, peakBeforeFlood > 0 ? peakAfterFlood / peakBeforeFlood : 0.0);
    std::printf("  waiting for a lost device (%d s): CPU %.5f of one core\n", waitMs / 1000, waitingCpu);
    std::printf("  peak memory (VmHWM): %.1f MiB\n", peak);
    std::printf("  exit status on SIGTERM: %d\n", logger.exitCode());
    std::printf("  SIGTERM in a 115200 baud stream: records logged / packets written before it = %lld / %lld = %.4f; "
                "exit status %d\n",
                (long long)loggedBeforeEnd, (long long)beforeSignal,
                beforeSignal ? double(loggedBeforeEnd) / double(beforeSignal) : 0.0, ended.exitCode());
    return logger.exitCode() == 0 && ended.exitCode() == 0 ? 0 : 1;
}
