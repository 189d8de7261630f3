// What corvane-logger costs as a service, measured in one run of the built program on a
// pseudo-terminal:
//  (a) CPU while the line is open and silent, as a fraction of one core;
//  (b) CPU while a stream of reading packets fills the line at 115200 baud, as a fraction of
//      one core, with the records logged against the packets sent;
//  (c) CPU while it waits for the device to come back after its line went away;
//  (d) its peak resident memory (VmHWM).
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

    // (b) 115200 baud, at the line's pace.
    const int streamMs = 5000;
    quint32 round = 0;
    wall.restart();
    cpu0 = cpuSecondsOf(pid);
    const qint64 sent = streamPackets(
        device, streamMs,
        [&] {
            ++round;
            const int unit = int(round % 15) + 1;
            const quint32 samples = 1000 * (round / 15 + 1);
            return encodeReadingPacket(unit, samples * quint32(400 + unit), samples);
        },
        [](int ms) { QThread::msleep(quint64(ms)); });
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

    // (c) The device goes away (its pseudo-terminal with it) and is waited for.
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

    std::printf("corvane-logger on a pseudo-terminal, one run\n");
    std::printf("  idle, line open and silent (%d s): CPU %.5f of one core\n", idleMs / 1000, idleCpu);
    std::printf("  115200 baud stream (%d s, %.0f packets/s): CPU %.4f of one core; records logged / packets sent = %lld / %lld = %.4f\n",
                streamMs / 1000, double(sent) / (streamMs / 1000.0), streamCpu, (long long)logged, (long long)sent,
                sent ? double(logged) / double(sent) : 0.0);
    std::printf("  CPU at 115200 baud / CPU idle: %.0f\n", idleCpu > 0 ? streamCpu / idleCpu : 0.0);
    std::printf("  waiting for a lost device (%d s): CPU %.5f of one core\n", waitMs / 1000, waitingCpu);
    std::printf("  peak memory (VmHWM): %.1f MiB\n", peak);
    std::printf("  exit status on SIGTERM: %d\n", logger.exitCode());
    return logger.exitCode() == 0 ? 0 : 1;
}
