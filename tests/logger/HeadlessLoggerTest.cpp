// The logger's event lines, in-process with a scripted line and a clock the test moves.
#include "support/ManualTimers.h"
#include "support/PseudoTerminal.h"
#include "support/TestData.h"
#include "support/TestFolder.h"
#include "support/WaitUntil.h"

#include "core/Clock.h"
#include "core/CorvaneModule.h"
#include "device/PacketEncoder.h"
#include "device/QtSerialLink.h"
#include "device/ScriptedSerialLink.h"
#include "device/SerialPortErrors.h"
#include "live/Acquisition.h"
#include "live/LineKeeper.h"
#include "live/LineWatch.h"
#include "live/Weekday.h"
#include "logger/HeadlessLogger.h"
#include "settings/Startup.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::test;

namespace {

const QDateTime kAfternoon(QDate(2007, 12, 18), QTime(14, 5, 33));

// The module a logger works with: the error texts and day names the program loads.
CorvaneModule loggerModule()
{
    CorvaneModule module;
    prepareErrorTexts(module);
    module.DayNames = standardDayNames();
    return module;
}

// Retries the line every 10 ms, so that waiting for a device is said at once.
void retryQuickly(HeadlessLogger& logger)
{
    AcquisitionTiming quick = logger.acquisition().timing();
    quick.retryIntervalMs = 10;
    logger.acquisition().setTiming(quick);
}

// Sets the link to listen to a pseudo-terminal, chosen by its path, at 115200 baud.
QtSerialLink& chosenAt(QtSerialLink& link, PseudoTerminal& device)
{
    link.setDeviceChoice({device.slavePath(), 115200});
    return link;
}

// A logger on a pseudo-terminal chosen by its path, its event lines collected.
struct LoggerOnPseudoTerminal {
    PseudoTerminal device;
    QtSerialLink link;
    ManualClock clock{kAfternoon};
    CorvaneModule module = loggerModule();
    QStringList lines;
    HeadlessLogger logger{module, chosenAt(link, device), clock, [this](const QString& line) { lines << line; }};

    LoggerOnPseudoTerminal() { logger.setChosenByPath(true); }
};

} // namespace

TEST(HeadlessLogger, SaysOnceWhenTheLineHasBeenSilentAndStampsEachLineWithTheClock)
{
    TestFolder folder;
    ScriptedSerialLink link;
    ManualClock clock(kAfternoon);
    ManualTimers timers(&clock); // the minutes pass as the test says, not on the wall clock
    CorvaneModule module = loggerModule();
    QStringList lines;
    HeadlessLogger logger(module, link, clock, [&](const QString& line) { lines << line; }, timers);
    logger.start();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("12-18-2007 14:05:33 Logging Com 1 ("))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QLatin1String(" at 2400 baud"))) << lines[0].toStdString();

    timers.advanceMs(119'000);
    EXPECT_EQ(lines.size(), 1);
    timers.advanceMs(1'000);
    ASSERT_EQ(lines.size(), 2);
    const QString said = silentText("Com 1 (" + link.deviceName() + ")", 2, 2400);
    EXPECT_EQ(lines[1].toStdString(), (QStringLiteral("12-18-2007 14:07:33 ") + said).toStdString());
    timers.advanceMs(600'000);
    EXPECT_EQ(lines.size(), 2) << "one line for one silence";

    // Data again, then a second silence: a second line.
    link.deliver(encodeReadingPacket(2, 500000, 1000));
    timers.advanceMs(1'000); // the routine's next pass reads it off the line
    ASSERT_EQ(link.waiting(), 0);
    timers.advanceMs(119'000);
    EXPECT_EQ(lines.size(), 2) << "the silence counts from the packet";
    timers.advanceMs(1'000);
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[2].contains(QLatin1String("No data from"))) << lines[2].toStdString();
}

// A chosen device that is not plugged in is the logger's only device too: said once, waited
// for (another device at the numbered port is never opened), logged from when it appears, and
// "Logging ..." is said only once it is open.
TEST(HeadlessLogger, AChosenDeviceAbsentAtStartIsWaitedForAndNoOtherPortIsOpened)
{
    TestFolder folder;
    const QString chosen = folder.path() + QStringLiteral("/monitor");
    ASSERT_TRUE(pointLink(chosen, folder.path() + QStringLiteral("/unplugged")));
    PseudoTerminal com1;
    ASSERT_TRUE(com1.isValid());
    QtSerialLink link;
    link.setAdvice(PortAdvice::Service);
    link.setDeviceResolver([&](int) { return com1.slavePath(); });
    link.setDeviceChoice({chosen, 0});
    ManualClock clock(kAfternoon);
    CorvaneModule module = loggerModule();
    module.ComPort = 1;
    module.BaudRate = 2400;
    QStringList lines;
    HeadlessLogger logger(module, link, clock, [&](const QString& line) { lines << line; });
    logger.setChosenByPath(true);
    retryQuickly(logger);
    logger.start();
    ASSERT_TRUE(waitUntil([&] { return lines.join('\n').contains("Waiting for " + chosen); })) << lines.join('\n').toStdString();
    const QString said = lines.join('\n');
    EXPECT_EQ(said.count("Error number"), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(chosen + " is not plugged in; logging starts by itself when it is.")) << said.toStdString();
    EXPECT_FALSE(said.contains("Logging ")) << "nothing is logged yet: " << said.toStdString();
    ASSERT_TRUE(com1.write(encodeReadingPacket(3, 300000, 500)));
    runEventLoopFor(200);
    EXPECT_FALSE(com1.openedAsPort()) << "the numbered port is never opened in the chosen one's place";

    PseudoTerminal adapter;
    ASSERT_TRUE(adapter.isValid());
    ASSERT_TRUE(pointLink(chosen, adapter.slavePath()));
    ASSERT_TRUE(waitUntil([&] { return adapter.openedAsPort(); }, 8000));
    ASSERT_TRUE(adapter.write(encodeReadingPacket(4, 600000, 1000)));
    ASSERT_TRUE(waitUntil([&] { return folder.read("Mains12-18-2007.txt").contains("\\600000\\1000\\4\\"); }))
        << lines.join('\n').toStdString();
    EXPECT_FALSE(folder.read("Mains12-18-2007.txt").contains("\\300000\\500\\3\\"));
    ASSERT_TRUE(waitUntil([&] { return lines.join('\n').contains("Logging " + chosen + " at 2400 baud"); }))
        << lines.join('\n').toStdString();
    EXPECT_FALSE(lines.join('\n').contains("Resumed at")) << "a device never open since Start is not resumed";
    EXPECT_FALSE(com1.openedAsPort());
    logger.finish();
}

// A device path with a newline cannot forge an event line, nor an override turn one around.
TEST(HeadlessLogger, EachEventIsOneLineWhateverThePathHolds)
{
    TestFolder folder;
    const QString forged = folder.path() + QStringLiteral("/x\n12-18-2007 14:05:33 Logging /dev/ttyUSB0 at 2400 baud\u202e");
    QtSerialLink link;
    link.setAdvice(PortAdvice::Service);
    link.setDeviceChoice({forged, 0});
    ManualClock clock(kAfternoon);
    CorvaneModule module = loggerModule();
    QStringList lines;
    HeadlessLogger logger(module, link, clock, [&](const QString& line) { lines << line; });
    logger.setChosenByPath(true);
    retryQuickly(logger);
    logger.start();
    ASSERT_TRUE(waitUntil([&] { return lines.join('\n').contains("Waiting for "); })) << lines.join('\n').toStdString();
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(u'\n')) << line.toStdString();
        EXPECT_FALSE(line.contains(QChar(0x202e))) << line.toStdString();
    }
    EXPECT_TRUE(lines.join('\n').contains("/x\\x0a12-18-2007 14:05:33 Logging")) << lines.join('\n').toStdString();
    logger.finish();
}

namespace {

// Another program's lock on a log, as flock(1) takes one: a descriptor of its own.
class HeldLog {
public:
    explicit HeldLog(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX) == 0;
    }
    ~HeldLog() { release(); }
    bool held() const { return m_held; }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    bool m_held = false;
};

} // namespace

// A lock held on today's log, from a twentieth of a second to as long as the program likes,
// is waited out: the logger keeps running, says it once, and logs every reading in order once
// the log is free. The long end is shown by retries: 150 retries are 30 s at the usual 200 ms.
TEST(HeadlessLogger, ALogHeldByAnotherProgramIsWaitedOutAndEveryReadingLoggedInOrder)
{
    struct Hold {
        const char* name;
        int heldMs;      // a real hold of this length, or
        int heldRetries; // a hold for this many retries of the record in hand
        int said;        // lines about it: a writer's moment is not worth one
    };
    const Hold holds[] = {
        {"a twentieth of a second", 50, 0, 0}, {"a second", 1000, 0, 1}, {"30 s in retries", 0, 150, 1}};
    for (const Hold& hold : holds) {
        TestFolder folder;
        ScriptedSerialLink link;
        ManualClock clock(kAfternoon);
        CorvaneModule module = loggerModule();
        QStringList lines;
        HeadlessLogger logger(module, link, clock, [&](const QString& line) { lines << line; });
        int finished = -1;
        QObject::connect(&logger, &HeadlessLogger::finished, [&](int status) { finished = status; });
        AcquisitionTiming timing = logger.acquisition().timing();
        timing.retryIntervalMs = hold.heldMs > 0 ? 40 : 2; // said after 5 tries: 200 ms, or 10 ms
        logger.acquisition().setTiming(timing);
        int retries = 0;
        QObject::connect(&logger.acquisition(), &Acquisition::phaseChanged, [&](Acquisition::Phase phase) {
            retries += phase == Acquisition::Phase::Retrying;
        });
        logger.start();
        ASSERT_TRUE(link.isOpen()) << hold.name;

        auto held = std::make_unique<HeldLog>(folder.path() + "/Mains12-18-2007.txt");
        ASSERT_TRUE(held->held());
        QByteArray stream;
        QList<QByteArray> expected;
        for (int n = 1; n <= 40; ++n) {
            const int unit = 1 + n % 15;
            const quint32 samples = quint32(100 * n);
            stream += encodeReadingPacket(unit, samples * 500, samples);
            expected << QByteArray::number(samples * 500) + '\\' + QByteArray::number(samples) + '\\'
                            + QByteArray::number(unit) + '\\';
        }
        link.deliver(stream);
        if (hold.heldMs > 0)
            runEventLoopFor(hold.heldMs);
        else
            ASSERT_TRUE(waitUntil([&] { return retries >= hold.heldRetries; })) << hold.name;
        EXPECT_EQ(finished, -1) << hold.name << ": logging goes on";
        held.reset();

        ASSERT_TRUE(waitUntil([&] { return folder.read("Mains12-18-2007.txt").count('\n') == expected.size(); }))
            << hold.name << "\n" << lines.join('\n').toStdString();
        QList<QByteArray> logged;
        for (const QByteArray& line : folder.read("Mains12-18-2007.txt").split('\n'))
            if (!line.isEmpty())
                logged << line.mid(20).chopped(1); // past date and time, before the CR
        EXPECT_EQ(asText(logged), asText(expected)) << hold.name << ": every reading, in order";
        const QString said = lines.join('\n');
        EXPECT_EQ(said.count("is locked by another program"), hold.said) << hold.name << "\n" << said.toStdString();
        EXPECT_EQ(said.count("is free again"), hold.said) << hold.name << "\n" << said.toStdString();
        EXPECT_FALSE(said.contains("Error number")) << hold.name << "\n" << said.toStdString();
        EXPECT_EQ(finished, -1) << hold.name;
        logger.finish();
    }
}

// A line that outruns the log (a pseudo-terminal written as fast as it takes bytes) is read
// only as fast as the log takes its readings: what the port holds stays within its bound, the
// writer is held back by the line, every reading is logged in order, and it is said once.
TEST(HeadlessLogger, ALineFasterThanTheLogIsHeldBackAndNothingIsLost)
{
    TestFolder folder;
    LoggerOnPseudoTerminal t;
    ASSERT_TRUE(t.device.isValid());
    t.logger.start();
    ASSERT_TRUE(waitUntil([&] { return t.device.openedAsPort(); }));

    // Fifteen units, a reading each a round, far more bytes than the port's bound.
    constexpr int kRounds = 1600;
    QByteArray stream;
    for (int round = 1; round <= kRounds; ++round)
        for (int unit = 1; unit <= 15; ++unit)
            stream += encodeReadingPacket(unit, quint32(round) * 500u * quint32(unit), quint32(round) * 1000u);
    ASSERT_GT(stream.size(), 4 * QtSerialLink::kReadBufferBytes);
    // The log is slower than the line for a while: another program holds it.
    auto held = std::make_unique<HeldLog>(folder.path() + "/Mains12-18-2007.txt");
    ASSERT_TRUE(held->held());
    std::atomic<bool> written{false};
    std::thread writer([&] { written = t.device.write(stream); }); // blocks while the line is full
    qint64 mostHeld = 0;
    QObject::connect(&t.link, &SerialLink::readyRead, [&] { mostHeld = std::max(mostHeld, t.link.bufferedBytes()); });
    runEventLoopFor(500);
    EXPECT_FALSE(written) << "the writer was never held back";
    held.reset();
    const bool allLogged = waitUntil([&] { return folder.read("Mains12-18-2007.txt").count('\n') >= 15 * kRounds; }, 60000);
    writer.join();
    ASSERT_TRUE(written);
    ASSERT_TRUE(allLogged) << folder.read("Mains12-18-2007.txt").count('\n') << " of " << 15 * kRounds;

    EXPECT_GE(mostHeld, QtSerialLink::kReadBufferBytes / 2) << "the port's bound was never reached";
    EXPECT_LE(mostHeld, QtSerialLink::kReadBufferBytes) << "the port was read past its bound";
    const QList<QByteArray> logged = folder.read("Mains12-18-2007.txt").split('\n');
    int round = 1, unit = 1, wrong = 0;
    for (const QByteArray& line : logged) {
        if (line.isEmpty())
            continue;
        const QByteArray wanted = "\\" + QByteArray::number(quint32(round) * 500u * quint32(unit)) + "\\"
            + QByteArray::number(quint32(round) * 1000u) + "\\" + QByteArray::number(unit) + "\\\r";
        wrong += !line.endsWith(wanted);
        if (++unit > 15) {
            unit = 1;
            ++round;
        }
    }
    EXPECT_EQ(wrong, 0) << "readings lost or out of order";
    EXPECT_EQ(t.lines.join('\n').count("faster than they can be logged"), 1) << t.lines.join('\n').toStdString();
    t.logger.finish();
}

// SIGTERM and SIGHUP come while packets are queued and more wait in the port: what was
// written to the line before the signal is logged, every packet, before the port is closed.
TEST(HeadlessLogger, NoPacketWrittenBeforeAnEndOrAReopenIsLost)
{
    for (const bool reopen : {false, true}) {
        TestFolder folder;
        LoggerOnPseudoTerminal t;
        ASSERT_TRUE(t.device.isValid());
        int finished = -1;
        QObject::connect(&t.logger, &HeadlessLogger::finished, [&](int status) { finished = status; });
        t.logger.start();
        ASSERT_TRUE(waitUntil([&] { return t.device.openedAsPort(); }));

        QList<QByteArray> sent;
        auto send = [&](int from, int to) {
            QByteArray bytes;
            for (int n = from; n <= to; ++n) {
                const int unit = 1 + n % 15;
                const quint32 samples = quint32(1000 * n);
                bytes += encodeReadingPacket(unit, samples * 700, samples);
                sent << QByteArray::number(samples * 700) + '\\' + QByteArray::number(samples) + '\\'
                            + QByteArray::number(unit) + '\\';
            }
            return t.device.write(bytes);
        };
        ASSERT_TRUE(send(1, 50));
        runEventLoopFor(30); // some are read and queued
        ASSERT_TRUE(send(51, 300)); // and these wait in the port when the signal comes
        if (reopen)
            t.logger.reopen();
        else
            t.logger.finish();
        auto logged = [&] {
            QList<QByteArray> out;
            for (const QByteArray& line : folder.read("Mains12-18-2007.txt").split('\n'))
                if (!line.isEmpty())
                    out << line.mid(20).chopped(1);
            return out;
        };
        if (reopen) {
            ASSERT_TRUE(waitUntil([&] { return t.lines.join('\n').count("Logging ") == 2; })) << t.lines.join('\n').toStdString();
            ASSERT_TRUE(waitUntil([&] { return t.device.openedAsPort(); }));
            runEventLoopFor(50);
            ASSERT_TRUE(send(301, 301));
            ASSERT_TRUE(waitUntil([&] { return logged().size() >= sent.size(); })) << logged().size();
        } else {
            ASSERT_TRUE(waitUntil([&] { return finished >= 0; }));
            EXPECT_EQ(finished, 0);
        }
        EXPECT_EQ(asText(logged()), asText(sent)) << (reopen ? "SIGHUP" : "SIGTERM") << ": each packet once, in order";
        t.logger.finish();
    }
}

// A lock file that is a folder is left alone, the logger logs on without it and says so once.
TEST(HeadlessLogger, ALockFileThatIsAFolderIsSaidOnceAndLoggingGoesOn)
{
    TestFolder folder;
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("CorvaneLogging.lock")));
    ScriptedSerialLink link;
    ManualClock clock(kAfternoon);
    CorvaneModule module = loggerModule();
    QStringList lines;
    HeadlessLogger logger(module, link, clock, [&](const QString& line) { lines << line; });
    logger.start();
    logger.reopen(); // a second start: not said again
    ASSERT_TRUE(waitUntil([&] { return lines.join('\n').count("Logging ") == 2; })) << lines.join('\n').toStdString();
    link.deliver(encodeReadingPacket(2, 500000, 1000));
    ASSERT_TRUE(waitUntil([&] { return folder.read("Mains12-18-2007.txt").contains("\\500000\\1000\\2\\"); }));
    EXPECT_EQ(lines.join('\n').count("CorvaneLogging.lock is a folder. It is left as it is"), 1) << lines.join('\n').toStdString();
    logger.finish();
}
