// The window program against the logger on the same stream, measured one after the other in
// one run: the same 115200-baud stream of reading packets, in the same pieces at the same
// pace, goes over a pseudo-terminal first into the built corvane-logger, then into the main
// window of the built program (its test build, whose control channel presses Start; offscreen
// unless QT_QPA_PLATFORM names another platform). For each: the CPU of every thread of the
// process over the stream, as a fraction of one core, and the records logged against the
// packets sent; then the ratio of the two.
//   bench_same_stream [seconds=N] [rounds=N] [logger=PATH] [window=PATH] [look=PATH]
// logger= and window= measure other builds of the two programs (an earlier one, say) in their
// place; look= runs the window program beside another build of it on the same stream instead,
// and compares pictures of the two main windows (saved as same-look-ours.png and -theirs.png).
#include "BenchProcess.h"
#include "LineStream.h"
#include "device/PacketEncoder.h"
#include "support/DifferingPixels.h"
#include "support/PseudoTerminal.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace corvane;
using namespace corvane::bench;

namespace {

[[noreturn]] void fail(const char* why, const QString& detail = {})
{
    std::fprintf(stderr, "bench_same_stream: %s%s\n", why, qPrintable(detail));
    std::exit(1);
}

// The whole stream, cut into the pieces it is sent in: every unit in turn, its figures
// growing by one interval per packet. Only whole packets, so every one sent can be logged.
std::vector<QByteArray> streamPieces(int seconds)
{
    QByteArray stream;
    const int packets = seconds * (1000 / kPieceMs) * kCharsPerPiece / kPacketBytes;
    for (quint32 round = 1; round <= quint32(packets); ++round) {
        const int unit = int(round % 15) + 1;
        const quint32 samples = 1000 * (round / 15 + 1);
        stream += encodeReadingPacket(unit, samples * quint32(400 + (round * 37 + unit * 53) % 560), samples);
    }
    std::vector<QByteArray> pieces;
    for (qsizetype at = 0; at < stream.size(); at += kCharsPerPiece)
        pieces.push_back(stream.mid(at, kCharsPerPiece));
    return pieces;
}

struct Figures {
    double cpu = 0; // of one core
    qsizetype logged = 0;
    qsizetype sent = 0;
};

// Sends the pieces at the line's pace and waits until the log has them all (or clearly will
// not); the process's CPU over that time.
Figures feed(test::PseudoTerminal& device, qint64 pid, const QString& folder, const std::vector<QByteArray>& pieces)
{
    Figures figures;
    for (const QByteArray& piece : pieces)
        figures.sent += piece.size();
    figures.sent /= kPacketBytes;
    const qsizetype before = loggedLines(folder);
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSecondsOf(pid);
    PiecePace pace;
    for (const QByteArray& piece : pieces) {
        pace.awaitTurn([](int ms) { QThread::msleep(quint64(ms)); });
        if (!device.write(piece))
            fail("the line would not take the stream");
    }
    pollUntil([&] { return loggedLines(folder) - before >= figures.sent; }, 5000);
    figures.cpu = (cpuSecondsOf(pid) - cpu0) / (double(wall.elapsed()) / 1000.0);
    figures.logged = loggedLines(folder) - before;
    return figures;
}

QString loggerPath = QStringLiteral(CORVANE_LOGGER_PATH);
QString windowProgramPath = QStringLiteral(CORVANE_WINDOW_PROGRAM_PATH);

Figures runLogger(const std::vector<QByteArray>& pieces)
{
    QTemporaryDir folder;
    test::PseudoTerminal device;
    if (!folder.isValid() || !device.isValid())
        fail("no pseudo-terminal");
    QProcess logger;
    logger.setStandardOutputFile(QProcess::nullDevice());
    if (!startProgram(logger, loggerPath, loggerArguments(folder.path(), device.slavePath(), kStreamBaud)))
        fail("the logger did not start");
    if (!pollUntil([&] { return device.openedAsPort(); }, 10000))
        fail("the logger never opened the line");
    QThread::msleep(300); // past its start-up
    const Figures figures = feed(device, logger.processId(), folder.path(), pieces);
    ::kill(pid_t(logger.processId()), SIGTERM);
    logger.waitForFinished(5000);
    return figures;
}

// One command over the program's control channel, one reply line.
QString ask(QLocalSocket& channel, const QString& command)
{
    channel.write(command.toUtf8() + '\n');
    channel.waitForBytesWritten(5000);
    QElapsedTimer clock;
    clock.start();
    while (!channel.canReadLine()) {
        if (clock.elapsed() > 10000 || !channel.waitForReadyRead(10000))
            return QStringLiteral("error no reply");
    }
    return QString::fromUtf8(channel.readLine()).trimmed();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write ", path);
}

// A window program started on a pseudo-terminal of its own, in a folder of its own, with
// Start pressed and polling.
struct RunningWindowProgram {
    QTemporaryDir folder, sockets;
    test::PseudoTerminal device;
    QProcess program;
    QLocalSocket channel;

    explicit RunningWindowProgram(const QString& path)
    {
        if (!folder.isValid() || !sockets.isValid() || !device.isValid())
            fail("no pseudo-terminal");
        // Not a first run (no welcome box); the monitor on the pseudo-terminal at the stream's speed.
        writeFile(folder.filePath(QStringLiteral("CorvaneClear.txt")), "Corvane first loaded 01-02-2024 09:30:00\r\n");
        writeFile(folder.filePath(QStringLiteral("CorvaneDevice.txt")),
                  QFile::encodeName(device.slavePath()) + '\n' + QByteArray::number(kStreamBaud) + '\n');
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(folder.path());
        program.setStandardOutputFile(QProcess::nullDevice());
        program.setStandardErrorFile(QProcess::nullDevice());
        const QString socketPath = sockets.filePath(QStringLiteral("control"));
        program.start(path, {QStringLiteral("--control"), socketPath, QStringLiteral("--pictures"), folder.path()});
        if (!program.waitForStarted(5000))
            fail("the window program did not start: ", path);
        const bool connected = pollUntil(
            [&] {
                if (!QFile::exists(socketPath))
                    return false;
                channel.connectToServer(socketPath);
                if (channel.waitForConnected(500))
                    return true;
                channel.abort();
                return false;
            },
            15000);
        if (!connected)
            fail("the window program's control channel did not open");
        const QString started = ask(channel, QStringLiteral("click CorvaneMain/StartIt"));
        if (!started.startsWith(QLatin1String("ok")))
            fail("Start was refused: ", started);
        if (!pollUntil([&] { return device.openedAsPort(); }, 10000))
            fail("the window program never opened the line");
        // Polling once the date line is written.
        if (!pollUntil([&] { return dateLine().size() > 3; }, 10000))
            fail("the window program never began polling");
    }
    ~RunningWindowProgram()
    {
        ask(channel, QStringLiteral("click CorvaneMain/StopIt"));
        ask(channel, QStringLiteral("quit"));
        if (!program.waitForFinished(5000))
            program.kill();
    }
    QString dateLine() { return ask(channel, QStringLiteral("text CorvaneMain/Label10")); }
    QImage picture(const QString& name)
    {
        ask(channel, QStringLiteral("grab CorvaneMain ") + name);
        return QImage(folder.filePath(name));
    }
};

Figures runWindow(const std::vector<QByteArray>& pieces)
{
    RunningWindowProgram window(windowProgramPath);
    QThread::msleep(300);
    return feed(window.device, window.program.processId(), window.folder.path(), pieces);
}

// Two builds of the window program side by side on the same stream, each piece sent to both
// at once; then pictures of both main windows taken in the same second (the date line and
// the readings' times alike), compared pixel by pixel. True when they are the same.
bool sameLook(const QString& otherProgram, const std::vector<QByteArray>& pieces)
{
    RunningWindowProgram ours(windowProgramPath), theirs(otherProgram);
    QThread::msleep(300);
    for (const QByteArray& piece : pieces) {
        if (!ours.device.write(piece) || !theirs.device.write(piece))
            fail("the line would not take the stream");
        QThread::msleep(kPieceMs);
    }
    qsizetype sent = 0;
    for (const QByteArray& piece : pieces)
        sent += piece.size();
    sent /= kPacketBytes;
    pollUntil([&] { return loggedLines(ours.folder.path()) >= sent && loggedLines(theirs.folder.path()) >= sent; }, 10000);
    QThread::msleep(200); // past the last frame
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QString line = ours.dateLine();
        const QImage a = ours.picture(QStringLiteral("ours.png"));
        const QImage b = theirs.picture(QStringLiteral("theirs.png"));
        if (line != ours.dateLine() || line != theirs.dateLine())
            continue; // a second went by between the two pictures
        if (a.isNull() || a.size() != b.size()) {
            std::printf("  pictures of the main windows: %s\n", a.isNull() ? "none taken" : "of different sizes");
            return false;
        }
        const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
        const long differing = test::differingPixels(x, y);
        std::printf("  main windows after the same stream (%dx%d): %ld pixels differ\n", x.width(), x.height(),
                    differing);
        x.save(QStringLiteral("same-look-ours.png"));
        y.save(QStringLiteral("same-look-theirs.png"));
        return differing == 0;
    }
    std::printf("  the clock would not stand still for two pictures\n");
    return false;
}

void print(const char* who, const Figures& f)
{
    std::printf("  %-36s CPU %.4f of one core; records logged / packets sent = %lld / %lld%s\n", who, f.cpu,
                (long long)f.logged, (long long)f.sent, f.logged == f.sent ? "" : "  (RECORDS LOST)");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int seconds = 10, rounds = 2;
    QString lookBeside;
    for (const QString& arg : app.arguments().mid(1)) {
        if (arg.startsWith(QLatin1String("seconds=")))
            seconds = std::max(1, arg.mid(8).toInt());
        else if (arg.startsWith(QLatin1String("rounds=")))
            rounds = std::max(1, arg.mid(7).toInt());
        else if (arg.startsWith(QLatin1String("logger=")))
            loggerPath = arg.mid(7);
        else if (arg.startsWith(QLatin1String("window=")))
            windowProgramPath = arg.mid(7);
        else if (arg.startsWith(QLatin1String("look=")))
            lookBeside = arg.mid(5);
    }
    const std::vector<QByteArray> pieces = streamPieces(seconds);
    if (!lookBeside.isEmpty()) {
        std::printf("the window program %s beside %s on the same %d-s stream\n", qPrintable(windowProgramPath),
                    qPrintable(lookBeside), seconds);
        return sameLook(lookBeside, pieces) ? 0 : 1;
    }
    std::printf("the same %d-s stream at %d baud (%d characters every %d ms), logger then window, %d round(s)\n"
                "  logger: %s\n  window program: %s\n",
                seconds, kStreamBaud, kCharsPerPiece, kPieceMs, rounds, qPrintable(loggerPath), qPrintable(windowProgramPath));
    std::vector<double> ratios;
    bool whole = true;
    for (int round = 1; round <= rounds; ++round) {
        const Figures logger = runLogger(pieces);
        const Figures window = runWindow(pieces);
        std::printf("round %d\n", round);
        print("corvane-logger", logger);
        print("the window program (main window)", window);
        const double ratio = logger.cpu > 0 ? window.cpu / logger.cpu : 0;
        std::printf("  window CPU / logger CPU = %.2f\n", ratio);
        ratios.push_back(ratio);
        whole = whole && logger.logged == logger.sent && window.logged == window.sent;
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("median window / logger ratio over %d round(s): %.2f (goal at most 1.5)\n", rounds,
                ratios[ratios.size() / 2]);
    return whole ? 0 : 1;
}
