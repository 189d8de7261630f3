/*
 * Runs the dump tool as a separate process and checks its output, error text and exit status.
 * Input reaches it from a byte file, from standard input or through a pseudo terminal that plays
 * the serial device. The one-shot runs go through runDump, while the serial test drives its own
 * process because it must write to the line while the tool is running. The port listing tests put
 * a choice file in the working folder first, since the tool looks for it there.
 */
#include "device/PacketEncoder.h"

#include "support/PseudoTerminal.h"
#include "support/HostileFiles.h"
#include "support/TestData.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>

using namespace corvane;
using corvane::test::PseudoTerminal;
using corvane::test::Hostile;
using corvane::test::makeHostile;
using corvane::test::makeSparseFile;
using corvane::test::TestFolder;
using corvane::test::waitFor;

using corvane::test::bytesOf;

namespace {

// The example packets of the protocol, each after a little noise, and a block cut off at the end.
QByteArray examplePackets()
{
    QByteArray s;
    s += encodeTimePacket(3, 12, 34, 56);
    s += bytesOf({0, 255, 16, 19, 1, 2, 3, 4, 5, 6, 81}); // wrong check
    s += bytesOf({16, 19, 2, 4, 3, 4, 5, 6, 62});         // hour 24
    s += bytesOf({16, 16, 1, 2, 3, 4, 5, 6, 80});         // unit 0
    s += bytesOf({32});                                   // reading for unit 0
    s += bytesOf({37, 9, 0, 0, 0, 1, 14, 2, 4, 0, 0, 0, 0, 3, 14, 8, 9});
    s += bytesOf({37, 0, 0, 0, 0, 1, 14, 2, 4, 17, 0, 0, 0, 3, 14, 8, 0}); // a 17 inside
    // The input ends inside this block, and that end is what makes the tool report it as short.
    s += encodeReadingPacket(5, 123456, 1000).left(10);
    return s;
}

// One line for each packet or rejection, in stream order. The noise bytes 0 and 255 give no line,
// and neither do the bytes left over after the block broken by the 17.
const char* const kExampleLines = "time unit=3 caption=3  12.34:56\n"
                                  "rejected reason=check\n"
                                  "rejected reason=hour\n"
                                  "rejected reason=unit-range\n"
                                  "rejected reason=unit-zero\n"
                                  "reading unit=5 total=123456 samples=1000\n"
                                  "rejected reason=block-char\n"
                                  "rejected reason=short-block\n";

// The exit code stays -1 when the tool did not start, ran too long or crashed, so such a run
// cannot pass for one of the tool's own statuses 0, 1 and 2.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ToolRun runDump(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess tool;
    tool.start(QStringLiteral(CORVANE_DUMP_PATH), arguments);
    ToolRun run;
    if (!tool.waitForStarted(5000))
        return run;
    tool.write(input);
    // Closing the channel gives the tool its end of input; without it a run that reads standard
    // input would wait until the time limit.
    tool.closeWriteChannel();
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        // Waits for the killed process to be gone before the QProcess object is destroyed.
        tool.waitForFinished();
        return run;
    }
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.out = tool.readAllStandardOutput();
    run.err = tool.readAllStandardError();
    return run;
}

} // namespace

TEST(CorvaneDump, PrintsTheExamplePacketsFromAByteFileAndFromStandardInput)
{
    TestFolder folder;
    folder.write("line.bin", examplePackets());
    const ToolRun fromFile = runDump({"--file", folder.path() + "/line.bin"});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err.toStdString();
    EXPECT_EQ(fromFile.out.toStdString(), kExampleLines);

    // A bare dash and a dash given as the file name both mean standard input.
    for (const QStringList& arguments : {QStringList{"-"}, QStringList{"--file", "-"}}) {
        const ToolRun fromStdin = runDump(arguments, examplePackets());
        EXPECT_EQ(fromStdin.exitCode, 0) << arguments.join(' ').toStdString() << ": " << fromStdin.err.toStdString();
        EXPECT_EQ(fromStdin.out.toStdString(), kExampleLines) << arguments.join(' ').toStdString();
    }
}

TEST(CorvaneDump, ExplainsItselfAndRefusesWhatItCannotDo)
{
    const ToolRun help = runDump({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("reading unit=U total=T samples=S"));
    EXPECT_TRUE(help.out.contains("--device"));

    // Status 2 stands for a command line the tool refuses, here a speed it does not offer, and the
    // message lists one that it does. Status 1, further down, stands for a good command line whose
    // file or device cannot be opened.
    const ToolRun badBaud = runDump({"--port", "1", "--baud", "1200"});
    EXPECT_EQ(badBaud.exitCode, 2);
    EXPECT_TRUE(badBaud.err.contains("115200")) << badBaud.err.toStdString();
    EXPECT_EQ(runDump({}).exitCode, 2);
    EXPECT_EQ(runDump({"--port", "3"}).exitCode, 2);
    EXPECT_EQ(runDump({"--file", "/nonexistent/corvane/line.bin"}).exitCode, 1);

    const ToolRun absent = runDump({"--device", "/dev/ttyCorvaneAbsent7"});
    EXPECT_EQ(absent.exitCode, 1);
    EXPECT_TRUE(absent.err.contains("/dev/ttyCorvaneAbsent7")) << absent.err.toStdString();
    EXPECT_TRUE(absent.err.contains("(error 68)"));

    // A path with a newline and a right-to-left override stays on the one line it is named on.
    const ToolRun forged = runDump({"--file", "/nonexistent/x\ncorvane-dump: forged\u202E"});
    EXPECT_EQ(forged.exitCode, 1);
    // The one newline is the message's own ending; the newline inside the path must appear as
    // \x0a, or the second half would read as a separate message.
    EXPECT_EQ(forged.err.count('\n'), 1) << forged.err.toStdString();
    EXPECT_TRUE(forged.err.contains("x\\x0acorvane-dump: forged\\u{202e}")) << forged.err.toStdString();
}

TEST(CorvaneDump, ReadsASerialDeviceGivesUpAStalledBlockAndStopsWhenTheLineDies)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.isValid());
    QProcess tool;
    tool.start(QStringLiteral(CORVANE_DUMP_PATH), {"--device", pty.slavePath(), "--baud", "9600"});
    ASSERT_TRUE(tool.waitForStarted(5000));
    QByteArray err;
    // Each read empties the pipe, so the pieces are added up until the phrase is complete. Waiting
    // for it also keeps the test from writing before the tool has opened the device.
    ASSERT_TRUE(waitFor([&] { err += tool.readAllStandardError(); return err.contains("listening on"); }, 5000))
        << err.toStdString();
    EXPECT_TRUE(err.contains(pty.slavePath().toUtf8()));

    // A packet in two writes, then a block whose rest never comes.
    const QByteArray reading = encodeReadingPacket(7, 4096, 16);
    ASSERT_TRUE(pty.write(reading.left(6)));
    // The second write finishes the reading, adds a whole time packet and starts another block
    // with four bytes, so packet borders and write borders do not agree.
    ASSERT_TRUE(pty.write(reading.mid(6) + encodeTimePacket(2, 23, 59, 58) + reading.left(4)));
    QByteArray out;
    ASSERT_TRUE(waitFor([&] { out += tool.readAllStandardOutput(); return out.count('\n') >= 3; }, 5000))
        << out.toStdString();
    // The line is still open at this point, so the short block is given up because of the silence
    // and not because the input ended.
    EXPECT_EQ(out.toStdString(), "reading unit=7 total=4096 samples=16\n"
                                 "time unit=2 caption=2  23.59:58\n"
                                 "rejected reason=short-block\n");

    // Closing the master side hangs up the line, as pulling out an adapter would, and the tool
    // must end by itself with an error status.
    pty.closeMaster();
    ASSERT_TRUE(tool.waitForFinished(5000));
    EXPECT_EQ(tool.exitCode(), 1);
    err += tool.readAllStandardError();
    EXPECT_TRUE(err.contains("(error 57)")) << err.toStdString();
}

TEST(CorvaneDump, ListsThePortsAsTheProgramNamesThemWithTheChoiceOfTheWorkingFolder)
{
    TestFolder folder; // the tool runs in the test's working folder, as the program would
    // The first line names the device and the second the speed. The device is one that is not
    // there, so the listing has to show both numbered ports and also say what they wait for.
    folder.write(QStringLiteral("CorvaneDevice.txt"), "/dev/serial/by-id/usb-Corvane-absent-if00\n9600\n");
    const ToolRun run = runDump({"--list"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString out = QString::fromLocal8Bit(run.out);
    EXPECT_TRUE(out.contains(QRegularExpression("^Com 1  /dev/\\S+", QRegularExpression::MultilineOption))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("^Com 2  /dev/\\S+", QRegularExpression::MultilineOption))) << out.toStdString();
    EXPECT_TRUE(out.contains("Chosen in CorvaneDevice.txt: /dev/serial/by-id/usb-Corvane-absent-if00, not plugged in: "
                             "Com 1 and Com 2 wait for it"))
        << out.toStdString();
    EXPECT_TRUE(out.contains("Line speed from CorvaneDevice.txt: 9600 baud")) << out.toStdString();
}

TEST(CorvaneDump, AChoiceFileThatIsNotWhatItSeemsListsTheNumberedPortsAtOnce)
{
    // Run as its own process, as a user would: a pipe that is waited on or an endless
    // device read whole would hold the listing up (the run is killed after ten seconds).
    const struct {
        // Names the case in failure messages, as the file name is the same for them all.
        const char* what;
        std::function<bool(const QString&)> make;
        bool passedOver; // said once on standard error, rather than silently ignored
    } files[] = {
        {"a pipe", [](const QString& n) { return makeHostile(n, Hostile::Fifo); }, true},
        {"a link to /dev/zero", [](const QString& n) { return makeHostile(n, Hostile::LinkToZero); }, true},
        {"a link to /dev/urandom", [](const QString& n) { return makeHostile(n, Hostile::LinkToRandom); }, true},
        {"a folder", [](const QString& n) { return QDir().mkdir(n); }, true},
        {"a sparse 1 GB file", [](const QString& n) { return makeSparseFile(n, qint64(1) << 30, QByteArray(), "\n"); }, true},
        {"one enormous line", [](const QString& n) { return makeSparseFile(n, qint64(64) << 20, "/dev/tty", "x"); }, true},
        {"NUL and broken bytes", [](const QString& n) {
             QFile file(n);
             // The length is given because the text holds a NUL, at which a plain string would
             // end: 8 characters, the NUL, two bytes that are not valid UTF-8 and the newline make
             // 12.
             return file.open(QIODevice::WriteOnly) && file.write(QByteArray("/dev/tty\0\xff\x93\n", 12)) == 12;
         }, false},
    };
    for (const auto& f : files) {
        // A new folder for each case, so the file of the case before cannot get in the way. The
        // relative name used by make lands where the tool will look.
        TestFolder folder;
        ASSERT_TRUE(f.make(QStringLiteral("CorvaneDevice.txt"))) << f.what;
        const ToolRun run = runDump({"--list"});
        EXPECT_EQ(run.exitCode, 0) << f.what;
        EXPECT_TRUE(run.out.startsWith("Com 1  /dev/")) << f.what << ": " << run.out.toStdString();
        // The file must not count as a choice, even where its content starts like a device path.
        EXPECT_FALSE(run.out.contains("Chosen in")) << f.what << ": " << run.out.toStdString();
        // The broken bytes are in an ordinary small file, so that case expects no message at all;
        // the others expect exactly one.
        if (f.passedOver)
            EXPECT_EQ(run.err.count("corvane-dump: CorvaneDevice.txt is passed over ("), 1) << f.what << ": " << run.err.toStdString();
        else
            EXPECT_TRUE(run.err.isEmpty()) << f.what << ": " << run.err.toStdString();
    }
}
