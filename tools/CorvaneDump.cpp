// corvane-dump: shows what a monitor device sends, one line per packet, decoded exactly as the
// program decodes it. For wiring up a device and for checking a captured stream.
#include "core/Clock.h"
#include "core/NumberText.h"
#include "core/PrintableText.h"
#include "core/ProgramCommandLine.h"
#include "device/PacketDecoder.h"
#include "device/PacketReader.h"
#include "device/PacketText.h"
#include "device/DeviceChoice.h"
#include "device/QtSerialLink.h"
#include "device/SerialPortMap.h"
#include "device/SimulatedMonitor.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace corvane;

namespace {

// Turns bytes from one chosen source into text lines on standard output, while messages go to
// standard error. Files and standard input go through dumpFile, which feeds a PacketDecoder until
// the bytes end; serial ports and the simulated device go through LineDump, which drains a
// PacketReader from Qt's event loop. Both paths end in printPackets. main settles the options
// first, then sets up and opens the link before a LineDump is attached to it.
enum ExitCode { Ok = 0, Failure = 1, Usage = 2 };

void printPackets(std::vector<Packet>& packets, bool flush)
{
    for (const Packet& p : packets) {
        const QByteArray line = packetText(p).toUtf8();
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
        std::fputc('\n', stdout);
    }
    // dumpFile hands in the same vector for every piece, so packets left here would be printed
    // again with the next one.
    packets.clear();
    if (flush)
        std::fflush(stdout);
}

// The newline is added after printableLine has run on the text, so it stays a real line end.
void complain(const QString& text)
{
    // A path given or found may hold a newline or a bidi override: one message, one line.
    const QByteArray bytes = (QStringLiteral("corvane-dump: ") + printableLine(text) + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// A failure of the line in one line: what happened, what to do, and its number.
QString errorLine(const RuntimeError& error)
{
    QString line = error.description();
    // With description "A", explanation "B" and number 5 the result is "A. B (error 5)"; with an
    // empty explanation it is "A (error 5)".
    if (!error.explanation().isEmpty())
        line += QStringLiteral(". ") + error.explanation();
    return line + QStringLiteral(" (error ") + numberText(error.number()) + u')';
}

// Expects a file that is already open. One decoder serves all the pieces, so a packet split
// between two reads is still put together.
int dumpFile(QFile& file)
{
    PacketDecoder decoder;
    std::vector<Packet> packets;
    // Pieces as they come, so a pipe shows its packets while it runs.
    for (;;) {
        const QByteArray piece = file.read(64 * 1024);
        // An empty piece means either the end or a failed read; the error check after the loop
        // tells them apart.
        if (piece.isEmpty())
            break;
        decoder.feed(piece, packets);
        printPackets(packets, false);
    }
    // Packets decoded before the failure have been printed by now. The unfinished block is not
    // reported in this case, as the return comes before abandonBlock.
    if (file.error() != QFileDevice::NoError) {
        complain(QStringLiteral("cannot read ") + file.fileName() + QStringLiteral(": ") + file.errorString());
        return Failure;
    }
    decoder.abandonBlock(packets); // a block cut off by the end of the bytes
    // The vector was emptied after the last piece, so this prints just what abandonBlock added,
    // then flushes everything held back by the loop.
    printPackets(packets, true);
    return Ok;
}

// Reads the line with the program's own packet reader, so it gives a block up when the
// program would.
class LineDump : public QObject {
public:
    // The link must outlive this object, because the reader goes on reading from it. `baud` should
    // be the speed the link was set to, since the wait for the rest of a block is worked out from
    // it.
    LineDump(SerialLink& link, qint32 baud) : m_reader(link)
    {
        m_reader.setBlockWaitMs(PacketReader::blockWaitMs(baud));
        connect(&m_reader, &PacketReader::packetsReady, this, &LineDump::drain);
        connect(&link, &SerialLink::failed, this, &LineDump::fail);
    }

    // Runs on each packetsReady signal and once at start-up. Finding no packets is harmless:
    // nothing is printed.
    void drain()
    {
        try {
            m_reader.readAvailable();
        } catch (const RuntimeError& e) {
            // fail only asks the event loop to end and then returns, so packets the reader
            // completed before the error are still taken and printed below.
            fail(e);
        }
        std::vector<Packet> packets;
        while (m_reader.hasPacket())
            packets.push_back(m_reader.take());
        printPackets(packets, true);
    }

private:
    // Reached both from the link's failed signal and from an exception caught in drain. The status
    // given to exit becomes the return value of app.exec() in main.
    static void fail(const RuntimeError& error)
    {
        complain(errorLine(error));
        QCoreApplication::exit(Failure);
    }

    PacketReader m_reader;
};

} // namespace

int main(int argc, char** argv)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Prints what a mains monitor device sends, one line per packet, decoded as Corvane "
                       "decodes it:\n"
                       "  time unit=U caption=<caption>\n"
                       "  reading unit=U total=T samples=S\n"
                       "  rejected reason=<why>\n"
                       "Reasons: check, hour, unit-range (time packets); unit-zero, block-char, "
                       "total-too-large (reading packets); short-block (the rest of a block never came).\n"
                       "Reads a serial port (--port or --device; nothing is ever sent to the device), "
                       "a file of raw bytes (--file), standard input (-), or a simulated device "
                       "(--simulate). Stop reading a port with Ctrl+C."));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Serial port 1 (COM1) or 2 (COM2)."),
                                        QStringLiteral("1|2"));
    const QCommandLineOption deviceOption(QStringLiteral("device"),
                                          QStringLiteral("Serial device to read, e.g. /dev/ttyUSB0."),
                                          QStringLiteral("path"));
    const QCommandLineOption baudOption(QStringLiteral("baud"),
                                        QStringLiteral("Line speed, one of ") + baudTableText() +
                                            QStringLiteral(" (default 2400)."),
                                        QStringLiteral("rate"), QStringLiteral("2400"));
    const QCommandLineOption fileOption(QStringLiteral("file"), QStringLiteral("File of raw bytes from the line."),
                                        QStringLiteral("file"));
    const QCommandLineOption simulateOption(QStringLiteral("simulate"),
                                            QStringLiteral("Read a simulated monitor device instead of a port."));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the simulated device."),
                                        QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption listOption(QStringLiteral("list"),
                                        QStringLiteral("List the serial ports as Corvane numbers and names them, "
                                                       "and the port chosen in CorvaneDevice.txt here."));
    parser.addPositionalArgument(QStringLiteral("-"), QStringLiteral("Read raw bytes from standard input."),
                                 QStringLiteral("[-]"));
    // This runs before the QCoreApplication exists, so the arguments come from argc and argv. A
    // returned value means the program ends here with that outcome.
    if (auto exit = readProgramCommandLine(
            parser, {portOption, deviceOption, baudOption, fileOption, simulateOption, seedOption, listOption},
            argumentList(argc, argv), QStringLiteral("corvane-dump")))
        return printExit(*exit);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-dump"));

    // Answered before the sources are counted, so --list needs no source and ignores one that is
    // given. A passed-over choice file is reported on standard error, and the listing still goes
    // out.
    if (parser.isSet(listOption)) {
        const DeviceChoiceFile read = readDeviceChoiceFile();
        if (!read.passedOver.isEmpty())
            complain(read.passedOver);
        const QStringList lines = portListing(listedSerialPorts(), read.choice.value_or(DeviceChoice{}));
        for (const QString& line : lines)
            std::printf("%s\n", line.toLocal8Bit().constData());
        return Ok;
    }

    const QStringList positional = parser.positionalArguments();
    // Exactly one "-" counts; "- -" falls through to the unexpected-argument message.
    const bool fromStdin = positional == QStringList{QStringLiteral("-")};
    if (!positional.isEmpty() && !fromStdin) {
        complain(QStringLiteral("unexpected argument: ") + positional.join(u' ') + QStringLiteral(" (see --help)"));
        return Usage;
    }
    // --port and --device together count as one source, and the device path then wins below. So
    // --port 1 --device /dev/ttyUSB0 gives 1 and goes on, while --port 1 --file x gives 2 and is
    // refused.
    const int sources = int(parser.isSet(portOption) || parser.isSet(deviceOption)) + int(parser.isSet(fileOption)) +
                        int(fromStdin) + int(parser.isSet(simulateOption));
    if (sources != 1) {
        complain(QStringLiteral("give one source: --port, --device, --file, --simulate or - (see --help)"));
        return Usage;
    }

    // "--file -" is standard input, as "-" is.
    if (fromStdin || (parser.isSet(fileOption) && parser.value(fileOption) == QStringLiteral("-"))) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) {
            complain(QStringLiteral("cannot read standard input"));
            return Failure;
        }
        return dumpFile(in);
    }
    if (parser.isSet(fileOption)) {
        QFile in(parser.value(fileOption));
        if (!in.open(QIODevice::ReadOnly)) {
            complain(QStringLiteral("cannot open ") + in.fileName() + QStringLiteral(": ") + in.errorString());
            return Failure;
        }
        return dumpFile(in);
    }

    // File sources have returned by now, so --baud is neither checked nor used for them. Zero
    // marks a speed that was not accepted.
    const qint32 baud = baudFromText(parser.value(baudOption));
    if (baud == 0) {
        complain(QStringLiteral("--baud must be one of ") + baudTableText());
        return Usage;
    }

    // Locals are destroyed in reverse order, so the dump goes before the link and the link before
    // the clock that a simulated monitor is given. Keep the declarations in this order.
    SystemClock clock;
    std::unique_ptr<SerialLink> link;
    int comPort = 1;
    if (parser.isSet(simulateOption)) {
        MonitorSimulation::Options options;
        options.seed = quint32(leadingNumber(parser.value(seedOption)));
        link = std::make_unique<SimulatedMonitor>(clock, options);
    } else {
        auto serial = std::make_unique<QtSerialLink>();
        if (parser.isSet(deviceOption)) {
            const QString device = parser.value(deviceOption);
            // The resolver ignores the port number, so comPort can stay 1. The path is captured by
            // copy because `device` ends with this block, while the link lives on.
            serial->setDeviceResolver([device](int) { return device; });
        } else {
            const QString port = parser.value(portOption);
            // The whole text is compared before leadingNumber sees it, so "1x" or "01" is refused
            // instead of being read as a port.
            if (port != QStringLiteral("1") && port != QStringLiteral("2")) {
                complain(QStringLiteral("--port must be 1 or 2"));
                return Usage;
            }
            comPort = int(leadingNumber(port));
        }
        link = std::move(serial);
    }

    link->setReadLength(1);
    link->setPortNumber(comPort);
    link->setBaudRate(baud);
    try {
        // Nothing is connected to the failed signal yet, so a failure to open is caught here as an
        // exception; later ones reach LineDump.
        link->setOpen(true);
    } catch (const RuntimeError& e) {
        complain(errorLine(e));
        return Failure;
    }
    // Goes to standard error, which leaves standard output with packet lines alone.
    complain(QStringLiteral("listening on ") + link->deviceName() + QStringLiteral(" at ") + numberText(baud) +
             QStringLiteral(" baud"));
    LineDump dump(*link, baud);
    // Queued, not called directly, so that it runs inside exec: QCoreApplication::exit has no
    // effect before the loop runs, and a failure in this first drain could not end the program.
    QTimer::singleShot(0, &dump, &LineDump::drain); // bytes that came before we listened
    return app.exec();
}
