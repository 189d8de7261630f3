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
#include "BenchProcess.h"
#include "LineStream.h"
#include "device/PacketEncoder.h"
#include "support/PseudoTerminal.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::bench;

namespace {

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
    if (!startProgram(logger, QStringLiteral(CORVANE_LOGGER_PATH), loggerArguments(folder.path(), slave, kStreamBaud)))
        fail("the logger did not start");
    const qint64 pid = logger.processId();
    if (!pollUntil([&] { return device.openedAsPort(); }, 5000))
        fail("the logger never opened the line");
    QThread::msleep(300); // past its start-up

    // (a) Open and silent.
    const int idleMs = 5000;
    QElapsedTimer wall;
    wall.start();
    double cpu0 = cpuSecondsOf(pid);
    QThread::msleep(idleMs);
    const double idleCpu = (cpuSecondsOf(pid) - cpu0) / (double(wall.elapsed()) / 1000.0);

    // Every unit in turn, its figures growing by one interval per packet.
    quint32 round = 0;
    const auto nextPacket = [&round] {
        ++round;
        const int unit = int(round % 15) + 1;
        const quint32 samples = 1000 * (round / 15 + 1);
        return encodeReadingPacket(unit, samples * quint32(400 + unit), samples);
    };
    const auto sleep = [](int ms) { QThread::msleep(quint64(ms)); };

    // (b) 115200 baud, at the line's pace.
    const int streamMs = 5000;
    wall.restart();
    cpu0 = cpuSecondsOf(pid);
    const qint64 sent = streamPackets(device, streamMs, nextPacket, sleep);
    if (sent < 0)
        fail("the line would not take the stream");
    // Until the log has caught up, or clearly will not.
    QElapsedTimer waited;
    waited.start();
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
    for (int i = 0; i < 4000; ++i)
        flood += nextPacket();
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
    if (!startProgram(ended, QStringLiteral(CORVANE_LOGGER_PATH),
                      loggerArguments(secondFolder.path(), second.slavePath(), kStreamBaud)))
        fail("the second logger did not start");
    if (!pollUntil([&] { return second.openedAsPort(); }, 5000))
        fail("the second logger never opened the line");
    QThread::msleep(300);
    // Pieces of whole packets, so that every packet written before the signal can be logged.
    qint64 beforeSignal = 0;
    PiecePace pace;
    while (pace.elapsed() < 2000) {
        QByteArray piece;
        for (int i = 0; i < kCharsPerPiece / kPacketBytes; ++i)
            piece += nextPacket();
        pace.awaitTurn(sleep);
        if (!second.write(piece))
            fail("the second line would not take the stream");
        beforeSignal += piece.size() / kPacketBytes;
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
                floodMs / 1000, double(offeredBytes) / double(kPacketBytes) / floodSeconds, double(loggedInFlood) / floodSeconds,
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
