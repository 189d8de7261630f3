// The built corvane as a user meets it: first run and what it keeps between runs; and a
// whole day's work in small, with a pseudo-terminal as the monitor on COM1: Start, readings,
// the log, Stop, Recall and its totals, the files left behind, pictures of both windows.
#include "ProgramUnderTest.h"
#include "support/PseudoTerminal.h"
#include "support/WaitUntil.h"

#include "core/Clock.h"
#include "device/PacketEncoder.h"
#include "device/SerialPortMap.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <gtest/gtest.h>

#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace corvane::test {
namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size()) << path.toStdString();
}

// The file's lines without their CR LF; a last line without one is kept as it stands.
QList<QByteArray> crlfLines(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

QString fileLine(const QString& path, int index)
{
    const QList<QByteArray> lines = crlfLines(fileBytes(path));
    return index < lines.size() ? QString::fromLatin1(lines[index]) : QString();
}

// Why the serial-port run cannot be staged here, or nothing when it can.
std::optional<QString> whyNoPrivateMounts()
{
    if (::geteuid() != 0)
        return QStringLiteral("needs root to bind a pseudo-terminal over the serial device");
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("--propagation"),
                                            QStringLiteral("private"), QStringLiteral("true")});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return QStringLiteral("unshare -m is refused here: ") + QString::fromLocal8Bit(probe.readAllStandardError());
    return std::nullopt;
}

// What the recall window must show for one unit's records, worked out from the log by the
// costing rule: amps kept to whole milliamps, power at 240 V, hours since the unit's previous
// drawn record (midnight for its first), at a cost box of 1 (pence per kW/Hr).
struct LogRecord {
    int minuteOfDay;
    double displayValue;
};
double costOf(const std::vector<LogRecord>& drawn)
{
    double cost = 0;
    int previous = 0;
    for (const LogRecord& r : drawn) {
        const double milliamps = 15000 * r.displayValue / 1100;
        const double amps = double(qint64(std::floor(100 * milliamps)) / 100) / 1000;
        const double watts = 240 * amps;
        const double hours = (r.minuteOfDay - previous) / 60.0;
        const double kwh = hours * watts / 1000;
        const double k = (1.0 / 100) * kwh;
        if (hours >= 0)
            cost += k;
        previous = r.minuteOfDay;
    }
    return cost;
}
QString moneyText(double amount)
{
    QString digits = QString::number(qint64(std::floor(100 * amount)));
    while (digits.size() < 3)
        digits.prepend(QLatin1Char('0'));
    return digits.left(digits.size() - 2) + QLatin1Char('.') + digits.right(2);
}

int minuteOfDay(const QByteArray& record)
{
    const QList<QByteArray> fields = record.split('\\');
    return fields.size() > 1 ? fields[1].left(2).toInt() * 60 + fields[1].mid(3, 2).toInt() : -1;
}

const QString kPound = QString(QChar(0x00A3));

// ---------------------------------------------------------------- no test hook in what ships

TEST(ShippedProgram, LeavesAFileNamedByTheOldControlVariableAsItWas)
{
    // The test channel once listened on the path in CORVANE_TEST_CONTROL before the start-up
    // and replaced whatever was there. The installed program must not know the variable.
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString victim = work.filePath(QStringLiteral("notes.txt"));
    writeFile(victim, "a file of the user's\n");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CORVANE_TEST_CONTROL"), victim);
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(work.path());
    program.start(QStringLiteral(CORVANE_SHIPPED_PATH), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    // The first-run marker comes with the start-up, after the point where the channel listened.
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(work.filePath(QStringLiteral("CorvaneClear.txt"))); }, 15000));
    EXPECT_TRUE(QFileInfo(victim).isFile());
    EXPECT_EQ(fileBytes(victim), QByteArray("a file of the user's\n"));
    program.kill();
    program.waitForFinished(5000);
}

// ---------------------------------------------------------------- first run and what is kept

TEST(ProgramEndToEnd, WelcomesOnTheFirstRunOnlyAndKeepsTheChoicesMade)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString marker = work.filePath(QStringLiteral("CorvaneClear.txt"));
    const QString settings = work.filePath(QStringLiteral("CorvaneSettings.txt"));

    {
        ProgramUnderTest program(QStringLiteral("first-run"));
        ASSERT_TRUE(program.start(work.path())) << program.failure().toStdString();

        // The welcome box holds the start-up until its OK; by then the marker and a settings
        // file written from the defaults are there.
        EXPECT_TRUE(program.text(QStringLiteral("modal")).startsWith(QLatin1String("WELCOME!")));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Corvane first loaded \\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d\\r\\n$"))
                        .match(QString::fromLatin1(fileBytes(marker)))
                        .hasMatch())
            << fileBytes(marker).toStdString();
        EXPECT_EQ(fileLine(settings, 0), QStringLiteral("2400\tBaudrate"));
        program.click(QStringLiteral("modal/OK"));
        ASSERT_TRUE(program.waitUntil([&] { return program.ask(QStringLiteral("text modal")).startsWith("error"); }));

        ASSERT_TRUE(program.waitUntil([&] { return program.visible(QStringLiteral("CorvaneMain/StartIt")); }));
        EXPECT_FALSE(program.visible(QStringLiteral("CorvaneMain/StopIt")));
        EXPECT_TRUE(program.checked(QStringLiteral("CorvaneMain/PortUsed(0)")));
        // The channel refuses what a person could not do.
        EXPECT_TRUE(program.ask(QStringLiteral("click CorvaneMain/StopIt")).startsWith("error"));
        EXPECT_TRUE(program.ask(QStringLiteral("click StartIt")).startsWith("error")); // both windows have one
        EXPECT_TRUE(program.ask(QStringLiteral("settext CorvaneRecall/KwHrCost 5")).startsWith("error")); // hidden

        program.click(QStringLiteral("CorvaneMain/PortUsed(1)"));
        EXPECT_TRUE(program.waitUntil([&] { return fileLine(settings, 1) == QLatin1String("2\tComport val + 1"); }))
            << fileLine(settings, 1).toStdString();

        program.click(QStringLiteral("CorvaneMain/Recall"));
        ASSERT_TRUE(program.waitUntil([&] { return program.visible(QStringLiteral("CorvaneRecall")); }));
        program.setText(QStringLiteral("CorvaneRecall/KwHrCost"), QStringLiteral("12"));
        program.setText(QStringLiteral("CorvaneRecall/Currency"), QStringLiteral("$"));
        program.click(QStringLiteral("CorvaneRecall/Command1")); // " Save Cost "
        EXPECT_TRUE(program.waitUntil([&] { return fileLine(settings, 4) == QLatin1String("12\tkW Hr cost"); }))
            << fileLine(settings, 4).toStdString();
        EXPECT_EQ(fileLine(settings, 5), QStringLiteral("$\tCurrency unit"));

        EXPECT_EQ(program.ask(QStringLiteral("quit")), QStringLiteral("ok"));
        EXPECT_EQ(program.waitForExit(), std::optional<int>(0));
    }

    const QByteArray markerBefore = fileBytes(marker);
    {
        ProgramUnderTest program(QStringLiteral("second-run"));
        ASSERT_TRUE(program.start(work.path())) << program.failure().toStdString();
        // The first command is answered once the start-up is through: no box this time.
        EXPECT_TRUE(program.ask(QStringLiteral("text modal")).startsWith("error"));
        EXPECT_TRUE(program.visible(QStringLiteral("CorvaneMain/StartIt")));
        EXPECT_TRUE(program.checked(QStringLiteral("CorvaneMain/PortUsed(1)")));
        EXPECT_FALSE(program.checked(QStringLiteral("CorvaneMain/PortUsed(0)")));
        EXPECT_EQ(program.text(QStringLiteral("CorvaneRecall/KwHrCost")), QStringLiteral("12"));
        EXPECT_EQ(program.text(QStringLiteral("CorvaneRecall/Currency")), QStringLiteral("$"));

        program.click(QStringLiteral("CorvaneMain/Unload")); // "Quit"
        EXPECT_EQ(program.waitForExit(), std::optional<int>(0));
    }
    EXPECT_EQ(fileBytes(marker), markerBefore);
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({QStringLiteral("CorvaneClear.txt"), QStringLiteral("CorvaneSettings.txt")}));
}

// ---------------------------------------------------------------- live, logged, recalled

class LiveRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto why = whyNoPrivateMounts())
            GTEST_SKIP() << "serial-port run skipped: " << why->toStdString();
        ASSERT_TRUE(work.isValid());
        ASSERT_TRUE(pty.isValid());
        // Raw from the first byte: the program sets the line up only when it opens the port.
        termios raw{};
        ASSERT_EQ(::tcgetattr(pty.masterFd(), &raw), 0);
        ::cfmakeraw(&raw);
        ASSERT_EQ(::tcsetattr(pty.masterFd(), TCSANOW, &raw), 0);

        // Not a first run, so no welcome box stands in the way.
        markerText = QByteArrayLiteral("Corvane first loaded 01-02-2024 09:30:00\r\n");
        writeFile(work.filePath(QStringLiteral("CorvaneClear.txt")), markerText);

        // COM1 is whatever the program will take it to be on this machine.
        const QString device = serialDevicePath(1, listedSerialPorts());
        ASSERT_FALSE(device.isEmpty());
        const QStringList launcher{QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("--propagation"),
                                   QStringLiteral("private"), ptyLauncherPath(), pty.slavePath(), device};
        if (!program.start(work.path(), launcher)) {
            if (program.exitCode() == 77)
                GTEST_SKIP() << "serial-port run skipped: " << program.consoleOutput().toStdString();
            FAIL() << program.failure().toStdString() << "\n" << program.consoleOutput().toStdString();
        }
    }

    QString mainControl(const QString& name) { return QStringLiteral("CorvaneMain/") + name; }
    QString recallControl(const QString& name) { return QStringLiteral("CorvaneRecall/") + name; }

    QTemporaryDir work;
    PseudoTerminal pty;
    QByteArray markerText;
    ProgramUnderTest program{QStringLiteral("live-run")};
};

TEST_F(LiveRun, ReadingsAreShownLoggedAndRecalledWithTheirCost)
{
    // The program runs on the real clock, and in the first minute of a day every displayed
    // reading starts each unit's interval afresh, so the captions below would be of other sums:
    // a run begun in that minute waits for the next.
    ASSERT_TRUE(waitUntil([] { return QTime::currentTime() >= QTime(0, 1); }, 65'000));
    const QString today = dateText(QDateTime::currentDateTime());
    const QString logName = QStringLiteral("Mains%1.txt").arg(today);
    const QString logPath = work.filePath(logName);

    const QStringList idleOnly{QStringLiteral("StartIt"), QStringLiteral("Recall"), QStringLiteral("Unload"),
                               QStringLiteral("PortUsed(0)"), QStringLiteral("PortUsed(1)")};
    for (const QString& name : idleOnly)
        EXPECT_TRUE(program.visible(mainControl(name))) << name.toStdString();
    EXPECT_FALSE(program.visible(mainControl(QStringLiteral("StopIt"))));
    EXPECT_TRUE(program.checked(mainControl(QStringLiteral("PortUsed(0)"))));

    // Start: Stop takes Start's place; polling has begun once the date line is written.
    program.click(mainControl(QStringLiteral("StartIt")));
    ASSERT_TRUE(program.waitUntil([&] { return program.visible(mainControl(QStringLiteral("StopIt"))); }));
    for (const QString& name : idleOnly)
        EXPECT_FALSE(program.visible(mainControl(name))) << name.toStdString();
    ASSERT_TRUE(program.waitUntil([&] { return !program.text(mainControl(QStringLiteral("Label10"))).isEmpty(); }, 10000))
        << "acquisition never began polling\n" << program.consoleOutput().toStdString();
    EXPECT_TRUE(QFile::exists(logPath)) << "the day's log is made at Start";
    EXPECT_TRUE(fileBytes(logPath).isEmpty());

    // The monitor speaks: a time packet, two readings of unit 3 with a broken reading of unit 4
    // and a reading of unit 5 between them.
    QByteArray broken = encodeReadingPacket(4, 111111, 1000);
    broken[4] = char(17); // a block character above 16: the packet is dropped unlogged
    const QByteArray stream = encodeTimePacket(3, 12, 34, 56) + encodeReadingPacket(3, 600000, 1000) + broken +
                              encodeReadingPacket(5, 123456, 1000) + encodeReadingPacket(3, 1300000, 2000);
    ASSERT_TRUE(pty.write(stream));

    ASSERT_TRUE(program.waitUntil([&] { return crlfLines(fileBytes(logPath)).size() >= 3; }))
        << fileBytes(logPath).toStdString() << program.consoleOutput().toStdString();
    ASSERT_TRUE(program.waitUntil(
        [&] { return program.text(mainControl(QStringLiteral("Label4"))) == QLatin1String("Total = 1300000"); }));
    if (dateText(QDateTime::currentDateTime()) != today)
        GTEST_SKIP() << "the run went across midnight; the day's log changed under it";

    const QByteArray logBytes = fileBytes(logPath);
    const QList<QByteArray> records = crlfLines(logBytes);
    EXPECT_EQ(logBytes.count("\r\n"), 3) << "every record ends in CR LF";
    ASSERT_EQ(records.size(), 3) << logBytes.toStdString();
    const QString stamp = QRegularExpression::escape(today) + QStringLiteral("\\\\\\d\\d:\\d\\d:\\d\\d\\\\");
    const char* const tails[] = {"600000\\\\1000\\\\3\\\\", "123456\\\\1000\\\\5\\\\", "1300000\\\\2000\\\\3\\\\"};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(QRegularExpression(QLatin1Char('^') + stamp + QLatin1String(tails[i]) + QLatin1Char('$'))
                        .match(QString::fromLatin1(records[i]))
                        .hasMatch())
            << records[i].toStdString();

    // The labels of the last reading (unit 3, SubAv 700 gives display value 290), the
    // device's time beside unit 3, and unit 3's line with the time of its reading.
    const std::pair<const char*, const char*> captions[] = {
        {"Label4", "Total = 1300000"}, {"Label5", "Samples = 2000"}, {"Label8", "Average = 650"},
        {"Label11", "SubTot = 700000"}, {"Label12", "SubSmpl = 1000"}, {"Label13", "SubAv = 700"},
        {"ADCLabel", "ADC   290"},      {"AmpsLabel", "Amps 3.8A"},    {"WattsLabel", "Watts 954W"},
        {"Label1(3)", "3  12.34:56"},
    };
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(program.text(mainControl(QLatin1String(name))), QLatin1String(caption)) << name;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^3 \\d\\d:\\d\\d:\\d\\d$"))
                    .match(program.text(mainControl(QStringLiteral("Label1(19)"))))
                    .hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Minutes \\d+$"))
                    .match(program.text(mainControl(QStringLiteral("Label9"))))
                    .hasMatch());

    // Stop: the first picture returns, and the port is closed to what comes after.
    program.click(mainControl(QStringLiteral("StopIt")));
    ASSERT_TRUE(program.waitUntil([&] { return program.visible(mainControl(QStringLiteral("StartIt"))); }));
    EXPECT_FALSE(program.visible(mainControl(QStringLiteral("StopIt"))));
    ASSERT_TRUE(pty.write(encodeReadingPacket(3, 2000000, 3000)));

    // Recall today's log.
    program.click(mainControl(QStringLiteral("Recall")));
    ASSERT_TRUE(program.waitUntil([&] { return program.visible(QStringLiteral("CorvaneRecall")); }));
    EXPECT_EQ(program.text(recallControl(QStringLiteral("Label2"))), QStringLiteral("File = ") + logName);
    EXPECT_EQ(program.text(recallControl(QStringLiteral("Label1(0)"))), today);
    EXPECT_TRUE(program.checked(recallControl(QStringLiteral("Option1(0)"))));
    EXPECT_TRUE(program.text(recallControl(QStringLiteral("Label8"))).isEmpty());
    program.click(recallControl(QStringLiteral("StartIt")));
    ASSERT_TRUE(program.waitUntil([&] { return !program.text(recallControl(QStringLiteral("Label8"))).isEmpty(); }, 10000))
        << program.consoleOutput().toStdString();

    // Unit 3's two records are drawn (display values 190 and 290) and costed; unit 5's
    // interval average is below the zero bias, so it is passed over and keeps its number.
    const double unit3 = costOf({{minuteOfDay(records[0]), 190}, {minuteOfDay(records[2]), 290}});
    EXPECT_EQ(program.text(recallControl(QStringLiteral("Label8"))), kPound + moneyText(unit3));
    EXPECT_EQ(program.text(recallControl(QStringLiteral("Label1(19)"))),
              unit3 > 0 ? QStringLiteral("3 ") + kPound + moneyText(unit3) : QStringLiteral("3"));
    EXPECT_EQ(program.text(recallControl(QStringLiteral("Label1(21)"))), QStringLiteral("5"));
    const QString errorWindow = program.ask(QStringLiteral("visible CorvaneShowError"));
    EXPECT_TRUE(errorWindow == QLatin1String("ok false") || errorWindow.startsWith(QLatin1String("error no control")))
        << "a failure was reported: " << program.text(QStringLiteral("CorvaneShowError/Label2")).toStdString();

    // Pictures of both windows for whoever reads the CI run.
    QFile::remove(artifactsFolder() + QStringLiteral("/e2e-main-window.png"));
    QFile::remove(artifactsFolder() + QStringLiteral("/e2e-recall-window.png"));
    const QString mainPng = program.grab(QStringLiteral("CorvaneMain"), QStringLiteral("e2e-main-window.png"));
    const QString recallPng = program.grab(QStringLiteral("CorvaneRecall"), QStringLiteral("e2e-recall-window.png"));
    for (const QString& png : {mainPng, recallPng}) {
        const QImage picture(png);
        EXPECT_FALSE(picture.isNull()) << png.toStdString();
        EXPECT_GE(picture.width(), 400) << png.toStdString();
    }

    // What it leaves: the marker as it was, the lock let go, a whole settings file, the log
    // with only the readings taken while running.
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({QStringLiteral("CorvaneClear.txt"), QStringLiteral("CorvaneLogging.lock"),
                           QStringLiteral("CorvaneSettings.txt"), logName}));
    EXPECT_TRUE(fileBytes(work.filePath(QStringLiteral("CorvaneLogging.lock"))).startsWith("free since "));
    EXPECT_EQ(fileBytes(work.filePath(QStringLiteral("CorvaneClear.txt"))), markerText);
    EXPECT_EQ(fileBytes(logPath), logBytes) << "nothing was logged after Stop";
    const QString settings = work.filePath(QStringLiteral("CorvaneSettings.txt"));
    const QList<QByteArray> settingsLines = crlfLines(fileBytes(settings));
    ASSERT_EQ(settingsLines.size(), 11);
    EXPECT_EQ(settingsLines[0], QByteArray("2400\tBaudrate"));
    EXPECT_EQ(settingsLines[1], QByteArray("1\tComport val + 1"));
    EXPECT_EQ(settingsLines[2], QByteArray("-410\tBias"));
    EXPECT_EQ(settingsLines[5], QByteArray("\xA3\tCurrency unit"));

    // "Main" only hides the recall window; "Quit" ends the program.
    program.click(recallControl(QStringLiteral("ExitIt")));
    ASSERT_TRUE(program.waitUntil([&] { return !program.visible(QStringLiteral("CorvaneRecall")); }));
    EXPECT_TRUE(program.visible(QStringLiteral("CorvaneMain")));
    program.click(mainControl(QStringLiteral("Unload")));
    EXPECT_EQ(program.waitForExit(), std::optional<int>(0));
}

// ---------------------------------------------------------------- two programs, one folder

// Two programs logging into one folder at once, each with its own monitor: the second is told
// the first logs there, and every record of both lands whole, one to a line, each program's
// in the order its monitor sent them.
// A desktop's logout sends SIGTERM: the program ends as Quit does, with status 0, and the
// folder's lock file says it is free.
TEST_F(LiveRun, SigtermEndsTheProgramAsQuitDoesAndLetsTheLockGo)
{
    program.click(mainControl(QStringLiteral("StartIt")));
    ASSERT_TRUE(program.waitUntil([&] { return !program.text(mainControl(QStringLiteral("Label10"))).isEmpty(); }, 10000))
        << program.consoleOutput().toStdString();
    const QString lock = work.filePath(QStringLiteral("CorvaneLogging.lock"));
    ASSERT_TRUE(fileBytes(lock).startsWith("corvane")) << fileBytes(lock).toStdString();
    ASSERT_TRUE(pty.write(encodeReadingPacket(3, 600000, 1000)));
    ASSERT_TRUE(program.waitUntil([&] {
        for (const QString& name : QDir(work.path()).entryList({QStringLiteral("Mains*.txt")}))
            if (!fileBytes(work.filePath(name)).isEmpty())
                return true;
        return false;
    }));
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(), std::optional<int>(0)) << program.consoleOutput().toStdString();
    EXPECT_TRUE(fileBytes(lock).startsWith("free since ")) << fileBytes(lock).toStdString();
}

TEST(TwoPrograms, LoggingIntoOneFolderKeepsEveryRecordWholeWithNoEmptyLines)
{
    if (const auto why = whyNoPrivateMounts())
        GTEST_SKIP() << "serial-port run skipped: " << why->toStdString();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    writeFile(work.filePath(QStringLiteral("CorvaneClear.txt")), "Corvane first loaded 01-02-2024 09:30:00\r\n");

    // Each on a port of its own (a serial port takes one program at a time): COM1 and COM2.
    struct Monitor {
        PseudoTerminal pty;
        std::unique_ptr<ProgramUnderTest> program;
        int firstUnit;
    };
    Monitor monitors[2];
    for (int i = 0; i < 2; ++i) {
        Monitor& m = monitors[i];
        m.firstUnit = 1 + 7 * i; // units 1..7 and 8..14
        ASSERT_TRUE(m.pty.isValid());
        termios raw{};
        ASSERT_EQ(::tcgetattr(m.pty.masterFd(), &raw), 0);
        ::cfmakeraw(&raw);
        ASSERT_EQ(::tcsetattr(m.pty.masterFd(), TCSANOW, &raw), 0);
        m.program = std::make_unique<ProgramUnderTest>(QStringLiteral("two-programs-%1").arg(i + 1));
        const QString device = serialDevicePath(i + 1, listedSerialPorts());
        ASSERT_FALSE(device.isEmpty());
        const QStringList launcher{QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("--propagation"),
                                   QStringLiteral("private"), ptyLauncherPath(), m.pty.slavePath(), device};
        if (!m.program->start(work.path(), launcher)) {
            if (m.program->exitCode() == 77)
                GTEST_SKIP() << "serial-port run skipped: " << m.program->consoleOutput().toStdString();
            FAIL() << m.program->failure().toStdString() << "\n" << m.program->consoleOutput().toStdString();
        }
        m.program->click(QStringLiteral("CorvaneMain/PortUsed(%1)").arg(i));
        m.program->click(QStringLiteral("CorvaneMain/StartIt"));
        ASSERT_TRUE(m.program->waitUntil(
            [&] { return !m.program->text(QStringLiteral("CorvaneMain/Label10")).isEmpty(); }, 10000))
            << "program " << i + 1 << ": acquisition never began polling; reported: "
            << m.program->text(QStringLiteral("CorvaneShowError/Label2")).toStdString() << "\n"
            << m.program->consoleOutput().toStdString();
    }

    // The second is told, once, that the first logs there already; the first is told nothing.
    ProgramUnderTest& second = *monitors[1].program;
    EXPECT_TRUE(second.waitUntil([&] { return second.visible(QStringLiteral("CorvaneShowError")); }));
    const QString told = second.text(QStringLiteral("CorvaneShowError/Label2"));
    EXPECT_TRUE(told.contains(QStringLiteral("is already logging in this folder"))) << told.toStdString();
    EXPECT_TRUE(told.contains(serialDevicePath(1, listedSerialPorts()))) << told.toStdString();
    second.grab(QStringLiteral("CorvaneShowError"), QStringLiteral("e2e-another-program-logging.png"));
    const QString firstTold = monitors[0].program->ask(QStringLiteral("visible CorvaneShowError"));
    EXPECT_TRUE(firstTold == QLatin1String("ok false") || firstTold.startsWith(QLatin1String("error no control")))
        << monitors[0].program->text(QStringLiteral("CorvaneShowError/Label2")).toStdString();

    // Both monitors send at once, in bursts, so the two programs append side by side.
    constexpr int kReadings = 1400;
    for (int n = 1; n <= kReadings; n += 100) {
        for (Monitor& m : monitors) {
            QByteArray burst;
            for (int k = n; k < n + 100; ++k)
                burst += encodeReadingPacket(m.firstUnit + k % 7, quint32(1000 * k), quint32(k));
            ASSERT_TRUE(m.pty.write(burst));
        }
    }
    const QString today = dateText(QDateTime::currentDateTime());
    const QString logPath = work.filePath(QStringLiteral("Mains%1.txt").arg(today));
    ASSERT_TRUE(monitors[0].program->waitUntil([&] { return fileBytes(logPath).count('\n') >= 2 * kReadings; }, 60000))
        << fileBytes(logPath).count('\n') << " lines";
    if (dateText(QDateTime::currentDateTime()) != today)
        GTEST_SKIP() << "the run went across midnight; the day's log changed under it";

    const QByteArray log = fileBytes(logPath);
    ASSERT_TRUE(log.endsWith("\r\n"));
    EXPECT_EQ(log.count("\r\n"), log.count('\n')) << "a stray line end";
    const QList<QByteArray> lines = crlfLines(log);
    ASSERT_EQ(lines.size(), 2 * kReadings) << "an empty line, or a record lost or logged twice";
    const QRegularExpression record(QRegularExpression::escape(today)
                                    + QStringLiteral("\\\\\\d\\d:\\d\\d:\\d\\d\\\\(\\d+)\\\\(\\d+)\\\\(\\d+)\\\\"));
    int next[2] = {1, 1};
    for (const QByteArray& line : lines) {
        const auto match = record.match(QString::fromLatin1(line), 0, QRegularExpression::NormalMatch,
                                        QRegularExpression::AnchorAtOffsetMatchOption);
        ASSERT_TRUE(match.hasMatch() && match.capturedLength() == line.size()) << "not a whole record: " << line.toStdString();
        const int unit = match.captured(3).toInt();
        const int k = match.captured(2).toInt();
        const int from = unit >= 8 ? 1 : 0;
        EXPECT_EQ(k, next[from]) << "program " << from + 1 << "'s records in the order sent";
        EXPECT_EQ(unit, monitors[from].firstUnit + k % 7);
        EXPECT_EQ(match.captured(1).toLongLong(), 1000LL * k);
        next[from] = k + 1;
    }

    for (Monitor& m : monitors) {
        m.program->click(QStringLiteral("CorvaneMain/StopIt"));
        ASSERT_TRUE(m.program->waitUntil([&] { return m.program->visible(QStringLiteral("CorvaneMain/StartIt")); }));
        m.program->click(QStringLiteral("CorvaneMain/Unload"));
        EXPECT_EQ(m.program->waitForExit(), std::optional<int>(0));
    }
}

} // namespace
} // namespace corvane::test
