// The built corvane-logger run as a service runs it: on a device path that is a link, which is
// pointed at a new pseudo-terminal when the first one goes away, and ended by SIGTERM.
#include "support/PseudoTerminal.h"
#include "support/TestData.h"
#include "support/TestFolder.h"
#include "support/WaitUntil.h"

#include "device/PacketEncoder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <termios.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// Takes a line already split at its newline, so the carriage return must still be there.
// "12-18-2007\14:05:33\500000\1000\2\" with its CR passes; the same line cut anywhere fails, as do
// a count with a leading zero and a unit outside 1 to 15.
bool isWholeRecord(const QByteArray& line)
{
    static const QRegularExpression record(QStringLiteral(
        "^\\d\\d-\\d\\d-\\d{4}\\\\\\d\\d:\\d\\d:\\d\\d\\\\(0|[1-9]\\d*)\\\\(0|[1-9]\\d*)\\\\([1-9]|1[0-5])\\\\\\r$"));
    return record.match(QString::fromLatin1(line)).hasMatch();
}

// The records of every daily log in the folder, as "total\samples\unit".
struct Logged {
    QList<QByteArray> records;
    // Covers all the logs together and starts true, so a folder without logs counts as whole; the
    // tests check the number of records as well.
    bool allWhole = true;
};

// Reads the files afresh at each call, so a test can poll it while the logger is still appending.
// The files come in name order, which for names like Mains12-18-2007.txt is day order within a
// year, so a run over midnight keeps its records in sequence.
Logged logged(const QString& folder)
{
    Logged out;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("Mains*.txt")}, QDir::Files)) {
        QFile file(folder + u'/' + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        // Splitting at newlines would hide a missing last one, so the end of the file is checked
        // before the split.
        if (!bytes.isEmpty() && !bytes.endsWith("\r\n"))
            out.allWhole = false;
        for (const QByteArray& line : bytes.split('\n')) {
            if (line.isEmpty())
                continue;
            if (!isWholeRecord(line))
                out.allWhole = false;
            const QList<QByteArray> fields = line.split('\\');
            // Date and time are fields 0 and 1 and are left out, since the logger's own clock sets
            // them. A line that is not whole is still collected if it has the five fields; only
            // allWhole tells of it.
            if (fields.size() >= 5)
                out.records << fields[2] + '\\' + fields[3] + '\\' + fields[4];
        }
    }
    return out;
}

// Unit u's n-th reading: its counts grow with n, so every record is told apart.
QByteArray reading(int unit, int n, QList<QByteArray>& expected)
{
    // Unit 13 with n = 2 gives 200 samples and a total of 200 * 413 = 82600, expected in the log
    // as "82600\200\13". The record is added to expected at the call, so the calls must be made in
    // the order the packets are sent.
    const quint32 samples = quint32(100 * n);
    const quint32 total = samples * quint32(400 + unit);
    expected << QByteArray::number(total) + '\\' + QByteArray::number(samples) + '\\' + QByteArray::number(unit);
    return encodeReadingPacket(unit, total, samples);
}

// Runs the built logger as a child process and gathers what it writes to standard error. That text
// arrives through a pipe, so it can lag behind what the logger has already done to the port or the
// logs; tests wait for a text where the order is not certain.
class Logger {
public:
    // With no device, the folder's device-choice file or settings say which port.
    Logger(const QString& folder, const QString& device)
    {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        // The lambda keeps this, so a Logger must stay where it was built; its QProcess member,
        // which cannot be copied or moved, sees to that.
        QObject::connect(&process, &QProcess::readyReadStandardError, [this] { said += process.readAllStandardError(); });
        QStringList arguments{QStringLiteral("--data"), folder};
        if (!device.isEmpty())
            arguments << QStringLiteral("--device") << device;
        process.start(QStringLiteral(CORVANE_LOGGER_PATH), arguments);
    }
    // A failed ASSERT leaves the test with the child still running. It is killed and waited for
    // here, while said still exists to take the last output: said is declared after process and so
    // is destroyed before it.
    ~Logger()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(2000);
        }
    }
    bool hasSaid(const QString& text) const { return QString::fromUtf8(said).contains(text); }
    // Needs a running child: processId() is 0 when there is none, and kill with 0 signals the
    // test's own process group.
    void signal(int number) { ::kill(pid_t(process.processId()), number); }

    QProcess process;
    // Kept as bytes and decoded as a whole at each look, since one read from the pipe can end
    // inside a UTF-8 character.
    QByteArray said;
};

} // namespace

TEST(LoggerProcess, LogsThroughADeviceThatGoesAndComesBackAndEndsCleanlyOnSigterm)
{
    TestFolder folder;
    const QString link = folder.path() + QStringLiteral("/monitor");
    // Held by pointer so that a second pseudo-terminal can take its place later in the test.
    auto device = std::make_unique<PseudoTerminal>();
    ASSERT_TRUE(device->isValid());
    ASSERT_TRUE(pointLink(link, device->slavePath()));

    Logger logger(folder.path(), link);
    ASSERT_TRUE(logger.process.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return device->openedAsPort(); })) << logger.said.toStdString();
    EXPECT_TRUE(waitUntil([&] {
        return logger.hasSaid(QStringLiteral("Logging ") + link + QStringLiteral(" at 2400 baud into ") + folder.path());
    })) << logger.said.toStdString();

    // Grows through the whole test, so the waits count all records so far: 3 rounds of 2 units
    // make 6 here, and 12 after the second device.
    QList<QByteArray> expected;
    QByteArray first;
    for (int n = 1; n <= 3; ++n)
        for (int unit : {2, 13})
            first += reading(unit, n, expected);
    ASSERT_TRUE(device->write(first));
    ASSERT_TRUE(waitUntil([&] { return logged(folder.path()).records.size() >= expected.size(); }))
        << logger.said.toStdString();

    // The device goes: its link dangles, its line hangs up.
    ASSERT_TRUE(pointLink(link, folder.path() + QStringLiteral("/unplugged")));
    // The link is turned away first. In the other order the logger could try again while the link
    // still named the old device.
    device->closeMaster();
    ASSERT_TRUE(waitUntil([&] { return logger.hasSaid(QStringLiteral("Waiting for ") + link); }))
        << logger.said.toStdString();
    // Looked up without a wait, because the loss is expected to be said before the waiting that
    // has just been seen.
    EXPECT_TRUE(logger.hasSaid(QStringLiteral("Line lost on ") + link));
    EXPECT_EQ(logger.process.state(), QProcess::Running);

    // A new pseudo-terminal behind the same link.
    device = std::make_unique<PseudoTerminal>();
    ASSERT_TRUE(device->isValid());
    ASSERT_TRUE(pointLink(link, device->slavePath()));
    // No signal is sent to the logger: it has to find the new device through the link by itself.
    ASSERT_TRUE(waitUntil([&] { return device->openedAsPort(); }, 8000)) << logger.said.toStdString();
    QByteArray second;
    for (int n = 4; n <= 6; ++n)
        for (int unit : {2, 13})
            second += reading(unit, n, expected);
    ASSERT_TRUE(device->write(second));
    ASSERT_TRUE(waitUntil([&] { return logged(folder.path()).records.size() >= expected.size(); }))
        << logger.said.toStdString();
    // The records can reach the log before the logger's words reach us through its pipe.
    EXPECT_TRUE(waitUntil([&] { return logger.hasSaid(QStringLiteral("Resumed at ")); })) << logger.said.toStdString();

    // SIGTERM while a stream is arriving: it ends with status 0, and every record is whole and
    // one of those sent, once.
    QList<QByteArray> streamed = expected;
    QByteArray third;
    // Adds 194 readings of one unit, so streamed ends with 12 + 194 = 206 records while expected
    // keeps the 12 already logged.
    for (int n = 7; n <= 200; ++n)
        third += reading(5, n, streamed);
    // The first half is written before the signal and must be logged in full; how much of the
    // second half is logged is left open.
    ASSERT_TRUE(device->write(third.left(third.size() / 2)));
    logger.signal(SIGTERM);
    // The result is not checked, since the logger may have closed the port by now.
    device->write(third.mid(third.size() / 2));
    ASSERT_TRUE(logger.process.waitForFinished(5000)) << logger.said.toStdString();
    // A process ended by the signal itself would be reported as CrashExit, so this shows that the
    // logger handled SIGTERM and left by its own exit.
    EXPECT_EQ(logger.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(logger.process.exitCode(), 0) << logger.said.toStdString();

    const Logged result = logged(folder.path());
    EXPECT_TRUE(result.allWhole);
    ASSERT_GE(result.records.size(), expected.size());
    EXPECT_EQ(asText(result.records.mid(0, expected.size())), asText(expected));
    // The log must equal the start of what was sent, as long as the log happens to be. With 109
    // records it is compared with the first 109 of streamed, so a lost, doubled or swapped record
    // shows.
    EXPECT_EQ(asText(result.records), asText(streamed.mid(0, result.records.size()))) << "each record once, in order";
    // Any packet serves to give the length, as packets are taken to be equally long. Half of 194
    // packets is then 97, and the log must hold at least 12 + 97 = 109 records.
    const qsizetype beforeTheSignal = (third.size() / 2) / encodeReadingPacket(5, 1, 1).size();
    EXPECT_GE(result.records.size(), expected.size() + beforeTheSignal) << "a packet written before SIGTERM was lost";
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("/CorvaneSettings.txt"))) << "the settings are never written";
}

TEST(LoggerProcess, SighupReopensThePortAndLoggingGoesOn)
{
    TestFolder folder;
    PseudoTerminal device;
    ASSERT_TRUE(device.isValid());
    Logger logger(folder.path(), device.slavePath());
    ASSERT_TRUE(logger.process.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return device.openedAsPort(); })) << logger.said.toStdString();

    QList<QByteArray> expected;
    ASSERT_TRUE(device.write(reading(4, 1, expected)));
    ASSERT_TRUE(waitUntil([&] { return logged(folder.path()).records.size() == 1; }));

    logger.signal(SIGHUP);
    ASSERT_TRUE(waitUntil([&] { return logger.hasSaid(QStringLiteral("Reopening the port")); }));
    // The first "Logging " line is still in said, so the reopened port is known by the count
    // reaching 2.
    ASSERT_TRUE(waitUntil([&] { return QString::fromUtf8(logger.said).count(QStringLiteral("Logging ")) == 2; }))
        << logger.said.toStdString();
    runEventLoopFor(100);
    ASSERT_TRUE(device.write(reading(4, 2, expected)));
    ASSERT_TRUE(waitUntil([&] { return logged(folder.path()).records.size() == 2; })) << logger.said.toStdString();
    // The whole log is compared, so the reading from before the reopening must be there once and
    // not be logged again.
    EXPECT_EQ(asText(logged(folder.path()).records), asText(expected));

    // SIGINT must end the logger with status 0 too; the other tests here use SIGTERM.
    logger.signal(SIGINT);
    ASSERT_TRUE(logger.process.waitForFinished(5000));
    EXPECT_EQ(logger.process.exitCode(), 0);
}

TEST(LoggerProcess, StartedBeforeTheDeviceIsPluggedInItWaitsForItAndEndsCleanlyWhileWaiting)
{
    TestFolder folder;
    const QString link = folder.path() + QStringLiteral("/monitor");
    ASSERT_TRUE(pointLink(link, folder.path() + QStringLiteral("/not-yet")));
    Logger logger(folder.path(), link);
    ASSERT_TRUE(logger.process.waitForStarted(5000));
    // The open is tried a few times and reported once, then the device is waited for.
    ASSERT_TRUE(waitUntil([&] { return logger.hasSaid(QStringLiteral("Waiting for ") + link); }))
        << logger.said.toStdString();
    EXPECT_EQ(QString::fromUtf8(logger.said).count(QStringLiteral("Error number")), 1) << logger.said.toStdString();

    PseudoTerminal device;
    ASSERT_TRUE(device.isValid());
    ASSERT_TRUE(pointLink(link, device.slavePath()));
    ASSERT_TRUE(waitUntil([&] { return device.openedAsPort(); }, 8000)) << logger.said.toStdString();
    QList<QByteArray> expected;
    ASSERT_TRUE(device.write(reading(8, 1, expected)));
    ASSERT_TRUE(waitUntil([&] { return logged(folder.path()).records.size() == 1; })) << logger.said.toStdString();
    EXPECT_EQ(asText(logged(folder.path()).records), asText(expected));

    // Gone again; SIGTERM while it waits.
    ASSERT_TRUE(pointLink(link, folder.path() + QStringLiteral("/gone")));
    device.closeMaster();
    // The text from the first wait is still in said, so hasSaid would be true at once; only a
    // count of 2 shows the second wait.
    ASSERT_TRUE(waitUntil([&] { return QString::fromUtf8(logger.said).count(QStringLiteral("Waiting for ")) == 2; }))
        << logger.said.toStdString();
    logger.signal(SIGTERM);
    ASSERT_TRUE(logger.process.waitForFinished(5000));
    EXPECT_EQ(logger.process.exitCode(), 0);
    // One error for each of the two absences, however often the open was tried.
    EXPECT_EQ(QString::fromUtf8(logger.said).count(QStringLiteral("Error number")), 2) << logger.said.toStdString();
}

TEST(LoggerProcess, TakesTheDeviceAndSpeedOfTheFoldersDeviceChoiceFile)
{
    TestFolder folder;
    PseudoTerminal device;
    ASSERT_TRUE(device.isValid());
    // The device path is on the first line and the speed on the second. 9600 differs from the 2400
    // the logger uses when no speed is given, so seeing it proves that the second line was read.
    folder.write(QStringLiteral("CorvaneDevice.txt"), device.slavePath().toUtf8() + "\n9600\n");
    Logger logger(folder.path(), QString());
    ASSERT_TRUE(logger.process.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return device.openedAsPort(); })) << logger.said.toStdString();
    // The logger makes the line raw and sets its speed in two steps: the speed is waited for.
    termios line{};
    // Both ends of a pseudo-terminal share the line settings, so the speed the logger set on its
    // side can be read through the master.
    EXPECT_TRUE(waitUntil([&] { return ::tcgetattr(device.masterFd(), &line) == 0 && cfgetispeed(&line) == speed_t(B9600); }))
        << "the line runs at speed code " << cfgetispeed(&line);
    EXPECT_TRUE(waitUntil([&] {
        return logger.hasSaid(QStringLiteral("Logging ") + device.slavePath() + QStringLiteral(" at 9600 baud"));
    })) << logger.said.toStdString();

    QList<QByteArray> expected;
    ASSERT_TRUE(device.write(reading(6, 1, expected)));
    ASSERT_TRUE(waitUntil([&] { return logged(folder.path()).records.size() == 1; })) << logger.said.toStdString();
    logger.signal(SIGTERM);
    ASSERT_TRUE(logger.process.waitForFinished(5000));
    EXPECT_EQ(logger.process.exitCode(), 0);
}

TEST(LoggerProcess, AChosenDeviceAbsentAtStartIsWaitedForAndLoggedWhenItAppears)
{
    TestFolder folder;
    const QString link = folder.path() + QStringLiteral("/usb-Orbel_Monitor-if00-port0");
    ASSERT_TRUE(pointLink(link, folder.path() + QStringLiteral("/not-yet")));
    // The file has no speed line, so the logger is expected to open the device at 2400 baud.
    folder.write(QStringLiteral("CorvaneDevice.txt"), link.toUtf8() + "\n");
    Logger logger(folder.path(), QString());
    ASSERT_TRUE(logger.process.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return logger.hasSaid(QStringLiteral("Waiting for ") + link); })) << logger.said.toStdString();
    EXPECT_TRUE(logger.hasSaid(link + QStringLiteral(" is not plugged in; logging starts by itself when it is.")))
        << logger.said.toStdString();
    // The match is case-sensitive: "logging starts by itself" in the waiting message does not
    // count as the "Logging " that announces an open port.
    EXPECT_FALSE(logger.hasSaid(QStringLiteral("Logging "))) << logger.said.toStdString();

    PseudoTerminal device;
    ASSERT_TRUE(device.isValid());
    ASSERT_TRUE(pointLink(link, device.slavePath()));
    ASSERT_TRUE(waitUntil([&] { return device.openedAsPort(); }, 8000)) << logger.said.toStdString();
    QList<QByteArray> expected;
    ASSERT_TRUE(device.write(reading(9, 1, expected)));
    ASSERT_TRUE(waitUntil([&] { return logged(folder.path()).records.size() == 1; })) << logger.said.toStdString();
    EXPECT_EQ(asText(logged(folder.path()).records), asText(expected));
    // Waited for although the record is already in the log, because the words come by the pipe and
    // may arrive later.
    EXPECT_TRUE(waitUntil([&] { return logger.hasSaid(QStringLiteral("Logging ") + link + QStringLiteral(" at 2400 baud")); }))
        << logger.said.toStdString();
    logger.signal(SIGTERM);
    ASSERT_TRUE(logger.process.waitForFinished(5000));
    EXPECT_EQ(logger.process.exitCode(), 0);
}

TEST(LoggerProcess, RefusesAFolderThatIsNotThereAndABadSpeed)
{
    // A bare QProcess will do here, as the program is expected to end by itself without a signal.
    QProcess missing;
    missing.start(QStringLiteral(CORVANE_LOGGER_PATH), {QStringLiteral("--data"), QStringLiteral("/nonexistent/folder")});
    ASSERT_TRUE(missing.waitForFinished(5000));
    EXPECT_EQ(missing.exitCode(), 2);
    // Status 2 also stands for a bad option, so the text is what shows that the folder was the
    // reason.
    EXPECT_TRUE(missing.readAllStandardError().contains("cannot work in /nonexistent/folder"));

    QProcess speed;
    speed.start(QStringLiteral(CORVANE_LOGGER_PATH), {QStringLiteral("--baud"), QStringLiteral("1200")});
    ASSERT_TRUE(speed.waitForFinished(5000));
    EXPECT_EQ(speed.exitCode(), 2);
}
