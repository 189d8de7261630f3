// Live monitoring through the main window of a started program: Start and Stop, the
// stream from a scripted line into the daily log, the labels, readouts, bars and trace,
// the day change, a failing line and the end of the program from inside the routine.
#include "support/ProgramHarness.h"
#include "support/TestFolder.h"

#include "device/PacketEncoder.h"
#include "device/PacketReader.h"
#include "logfile/LoggingLock.h"
#include "ui/TraceBox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <functional>

#include <unistd.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// Feeds encoded packets into a scripted link and checks what the acquisition routine makes of them
// in the daily log, the module values and the main window. startAt() sets the clock and writes the
// settings before the program starts; start() then waits for the opened port, reading() delivers a
// packet and waits for its log line, and stop() waits until the routine has ended. Delivering a
// packet and handling it are separate steps, so tests wait for a visible effect before they go on.
// Minutes and log names follow the hand-set clock, and averages follow the running totals sent for
// a unit.
const QString kToday = QStringLiteral("Mains12-18-2007.txt");

class ProgramLiveTest : public ::testing::Test {
protected:
    // The date must agree with kToday, the default log that reading() and logLines() look in.
    void SetUp() override { startAt(QDateTime(QDate(2007, 12, 18), QTime(14, 5, 33))); }

    void startAt(const QDateTime& when)
    {
        // The clock is set before startUp so that the program already starts on this day; the day
        // name it shows later stems from this date.
        run.clock.set(when);
        folder.write("CorvaneClear.txt", "x\r\n");
        // A bias of 0 makes the display value the raw interval average times the multiplier.
        folder.write("CorvaneSettings.txt", "2400\tBaudrate\r\n1\tComport val + 1\r\n0\tBias\r\n240\tVolts RMS\r\n"
                                            "1\tkW Hr cost\r\n\xA3\tCurrency unit\r\n1\tMultiply value\r\n"
                                            "11-22-2007\tDisplay date setting\r\n12-02-2007\tDisplay date setting\r\n"
                                            "12-01-2007\tDisplay date setting\r\n12-01-2007\tDisplay date setting\r\n");
        ASSERT_TRUE(run.startUp());
        // Guards the numbers in the tests: with another bias the expected bars, readouts and trace
        // heights would all be shifted.
        ASSERT_EQ(run.module().BiasValue, 0);
    }

    void start()
    {
        // Counting from the opens so far lets a test call start() again after stop(). The read
        // length of 1 is awaited as well, so that the port is not only open but set up for
        // reading.
        const int opens = run.link.opens();
        run.clickMain("StartIt");
        ASSERT_TRUE(waitUntil([&] { return run.link.opens() == opens + 1 && run.link.readLength() == 1; }))
            << "the port was not opened";
    }

    void stop()
    {
        // The click only asks the routine to stop; checks made before it has ended could still see
        // an open port.
        run.clickMain("StopIt");
        ASSERT_TRUE(waitUntil([&] { return !run.program.acquisition().isRunning(); }));
    }

    QList<QByteArray> logLines(const QString& name = kToday)
    {
        // Each line keeps its carriage return, since only the line feed is split off. A missing or
        // empty log splits into one empty piece, which removeLast() drops, so the count is 0.
        QList<QByteArray> lines = folder.read(name).split('\n');
        lines.removeLast(); // after the last line end
        return lines;
    }

    // Delivers one reading and waits until the routine has logged it.
    void reading(int unit, quint32 total, quint32 samples, const QString& log = kToday)
    {
        // Counted before delivery, so the wait is for this record and not an earlier one. Totals
        // and samples are running counts of the unit: a packet whose samples went back is not
        // logged and would make this time out. A failed wait leaves only this helper, and the test
        // goes on.
        const qsizetype before = logLines(log).size();
        run.link.deliver(encodeReadingPacket(unit, total, samples));
        ASSERT_TRUE(waitUntil([&] { return logLines(log).size() == before + 1; }))
            << "reading of unit " << unit << " not logged in " << log.toStdString();
    }

    int bar(int unit)
    {
        // A missing bar gives -1, which no test expects as a value, so a wrong name cannot pass as
        // an empty bar.
        const auto* b = run.mainControl<QProgressBar>(QStringLiteral("ProgressBar1(%1)").arg(unit));
        return b ? b->value() : -1;
    }

    QString readouts()
    {
        return run.mainCaption("ADCLabel") + " | " + run.mainCaption("AmpsLabel") + " | " + run.mainCaption("WattsLabel");
    }

    // The order is total, interval total, samples, overall average, interval samples, interval
    // average, whatever the label numbers.
    QStringList informationLabels()
    {
        QStringList shown;
        for (const char* name : {"Label4", "Label11", "Label5", "Label8", "Label12", "Label13"})
            shown << run.mainCaption(QString::fromLatin1(name));
        return shown;
    }

    // In user coordinates x is the minute of the day and y is 1100 less the display value, so
    // larger values lie higher.
    bool drawnAt(QPointF user, const QColor& colour) { return corvane::test::drawnAt(run.main().traceBox(), user, colour); }

    TestFolder folder;
    ProgramRun run;
};

} // namespace

// ---------------------------------------------------------------- Start and Stop

TEST_F(ProgramLiveTest, StartCreatesTodaysLogBeforeThePortOpensAndStopClosesIt)
{
    // The optional tells a log that did not exist at the opening from one that existed and was
    // empty.
    std::optional<QByteArray> logAtOpen;
    run.link.beforeOpen = [&] {
        if (QFile::exists(kToday))
            logAtOpen = fileBytes(kToday);
    };
    // The hook above has to be set first, because start() returns only after the port has opened.
    start();
    ASSERT_TRUE(logAtOpen.has_value()) << "the log did not exist when the port was opened";
    EXPECT_EQ(*logAtOpen, QByteArray());
    EXPECT_EQ(run.link.portNumber(), 1);
    EXPECT_EQ(run.link.baudRate(), 2400);

    for (const char* hidden : {"StartIt", "Recall", "Unload", "PortUsed(0)", "PortUsed(1)"})
        EXPECT_FALSE(run.mainShows(QString::fromLatin1(hidden))) << hidden;
    EXPECT_TRUE(run.mainShows("StopIt"));
    EXPECT_TRUE(run.main().traceBox()->markerVisible());
    EXPECT_EQ(run.module().StopFlag, 0);
    // With nothing arriving the date line and the minutes follow the clock.
    EXPECT_TRUE(waitUntil([&] { return run.mainCaption("Label10") == "Tue 12-18-2007 14:05:33"; }));
    // 14 x 60 + 5 = 845.
    EXPECT_EQ(run.mainCaption("Label9"), QStringLiteral("Minutes 845"));
    // Only the clock moves here, so the new texts show that the routine refreshes them without any
    // packet.
    run.clock.set(QDateTime(QDate(2007, 12, 18), QTime(14, 7, 2)));
    EXPECT_TRUE(waitUntil([&] { return run.mainCaption("Label9") == "Minutes 847"; }));
    EXPECT_EQ(run.mainCaption("Label10"), QStringLiteral("Tue 12-18-2007 14:07:02"));
    // At minute 847 the marker ends at 827, 20 short of the current minute.
    EXPECT_EQ(run.main().traceBox()->marker(), QLineF(0, 1150, 827, 1150));

    stop();
    EXPECT_FALSE(run.link.isOpen());
    EXPECT_EQ(run.link.closes(), 1);
    EXPECT_EQ(run.module().StopFlag, 1);
    for (const char* shown : {"StartIt", "Recall", "Unload", "PortUsed(0)", "PortUsed(1)"})
        EXPECT_TRUE(run.mainShows(QString::fromLatin1(shown))) << shown;
    EXPECT_FALSE(run.mainShows("StopIt"));
    EXPECT_EQ(folder.read(kToday), QByteArray()) << "nothing arrived, nothing logged";
    EXPECT_EQ(run.ends, 0);
}

TEST_F(ProgramLiveTest, AnotherProgramLoggingInTheFolderIsToldOnceAndLoggingGoesOn)
{
    // The test itself takes the lock under another program's name and holds it through both
    // rounds, so the program finds the folder in use at each Start.
    LoggingLock logger(QStringLiteral("corvane-logger pid 4242 on /dev/ttyUSB0"));
    ASSERT_EQ(logger.take(), LoggingLock::Taken::Held);
    for (int round = 1; round <= 2; ++round) {
        start();
        // start() returns once the port is ready; waiting for the polling phase makes sure the
        // lock has been tried before reports are counted.
        ASSERT_TRUE(waitUntil([&] { return run.program.acquisition().phase() == Acquisition::Phase::Polling; }));
        EXPECT_EQ(run.reportCount, 1) << "told at the first Start of the run only";
        if (round == 1) {
            const auto shown = run.shownReport();
            ASSERT_TRUE(shown);
            EXPECT_TRUE(shown->description.startsWith(QStringLiteral("Corvane-logger pid 4242 on /dev/ttyUSB0 is already")))
                << shown->description.toStdString();
            EXPECT_EQ(shown->context, LoggingLock::fileName());
            // The lock report carries its own context, the lock file's name, and must not
            // overwrite the note the routine keeps for a later failure.
            EXPECT_EQ(run.module().ErrorContext.toStdString(), "Problem at Orrin100 routine") << "the routine's note stands";
        }
        // The counts keep rising over the restart: 6000 / 10, then 12000 / 20. Either round gives
        // an average of 600, whether the second is taken from the start or from the first.
        reading(1, 600 * 10 * round, 10 * round);
        EXPECT_TRUE(run.program.acquisition().isRunning()) << "logging goes on";
        stop();
    }
    // The second Start adds to the day's log instead of emptying it.
    EXPECT_EQ(logLines().size(), 2);
}

// A lock file that is a link, a folder or a second name of another file is left alone: the
// program logs without it and says so once a run.
TEST(ProgramLockFile, ALockFileThatIsNotAFileOfItsOwnIsSaidOnceAndLoggingGoesOn)
{
    struct Kind {
        const char* name;
        std::function<bool()> make;
        const char* said;
    };
    // The names are relative and resolve in the test folder, so `make` may run only after that
    // folder exists. The hard link also needs notes.txt to be there first, while a symbolic link
    // would not.
    const Kind kinds[] = {
        {"a link", [] { return ::symlink("notes.txt", "CorvaneLogging.lock") == 0; }, "is a link or not a plain file"},
        {"a folder", [] { return QDir().mkdir(QStringLiteral("CorvaneLogging.lock")); }, "is a folder"},
        {"a hard link", [] { return ::link("notes.txt", "CorvaneLogging.lock") == 0; }, "is a second name of another file (a hard link)"},
    };
    for (const Kind& kind : kinds) {
        // A new folder and a new program for each kind, since the report comes once a run and a
        // second kind in the same run would stay silent.
        TestFolder folder;
        folder.write(QStringLiteral("notes.txt"), "the user's notes\n");
        ASSERT_TRUE(kind.make()) << kind.name;
        folder.write("CorvaneClear.txt", "x\r\n");
        ProgramRun run;
        ASSERT_TRUE(run.startUp());
        // Taken after the start, so that reports from starting up do not count.
        const int before = run.reportCount;
        for (int round = 1; round <= 2; ++round) {
            run.clickMain("StartIt");
            ASSERT_TRUE(waitUntil([&] { return run.program.acquisition().phase() == Acquisition::Phase::Polling; }))
                << kind.name;
            run.clickMain("StopIt");
            ASSERT_TRUE(waitUntil([&] { return !run.program.acquisition().isRunning(); }));
        }
        EXPECT_EQ(run.reportCount, before + 1) << kind.name << ": said once a run";
        const auto shown = run.shownReport();
        ASSERT_TRUE(shown) << kind.name;
        EXPECT_EQ(shown->description.toStdString(), std::string("CorvaneLogging.lock ") + kind.said) << kind.name;
        EXPECT_EQ(shown->context, LoggingLock::fileName()) << kind.name;
        // Writing to the lock through either link would have changed this file.
        EXPECT_EQ(folder.read(QStringLiteral("notes.txt")), QByteArray("the user's notes\n")) << kind.name;
    }
}

// ---------------------------------------------------------------- one reading, end to end

TEST_F(ProgramLiveTest, ReadingIsLoggedAndShown)
{
    start();
    const int linesBefore = run.main().traceBox()->linesSinceClear();
    // As the unit's first reading, its interval is the whole count: 123456 / 1000 = 123.456, shown
    // as 123 in both averages.
    reading(5, 123456, 1000);
    EXPECT_EQ(folder.read(kToday), QByteArray("12-18-2007\\14:05:33\\123456\\1000\\5\\\r\n"));
    EXPECT_EQ(informationLabels(), (QStringList{"Total = 123456", "SubTot = 123456", "Samples = 1000", "Average = 123",
                                                "SubSmpl = 1000", "SubAv = 123"}));
    EXPECT_EQ(bar(5), 123);
    // The time of a unit's last reading is in the second group of labels, at 16 + 5 = 21.
    EXPECT_EQ(run.mainCaption("Label1(21)"), QStringLiteral("5 14:05:33"));
    EXPECT_EQ(run.module().LastRawAverage, 123);

    // A unit's first segment runs level from the left edge to the minute of the reading.
    const QColor colour = run.module().UnitColours[5];
    EXPECT_EQ(run.main().traceBox()->linesSinceClear(), linesBefore + 1);
    // Height 1100 - 123 = 977, and both points lie between minute 0 and minute 845. The third
    // point is off the line and shows that the colour is not simply everywhere.
    EXPECT_TRUE(drawnAt(QPointF(10, 977), colour));
    EXPECT_TRUE(drawnAt(QPointF(840, 977), colour));
    EXPECT_FALSE(drawnAt(QPointF(400, 600), colour));

    // The next reading of the unit is averaged over the interval and joined to the last point.
    run.clock.set(QDateTime(QDate(2007, 12, 18), QTime(14, 25, 0)));
    // Now the two averages differ: 423456 / 1500 = 282 over all, but 300000 / 500 = 600 for the
    // interval. Bar and trace use the interval.
    reading(5, 123456 + 600 * 500, 1500);
    EXPECT_EQ(lineOf(folder.read(kToday), 2), QByteArray("12-18-2007\\14:25:00\\423456\\1500\\5\\"));
    EXPECT_EQ(informationLabels(), (QStringList{"Total = 423456", "SubTot = 300000", "Samples = 1500", "Average = 282",
                                                "SubSmpl = 500", "SubAv = 600"}));
    EXPECT_EQ(bar(5), 600);
    // Minute 855 is halfway, so the height is that of the mean value 361.5, at y = 738.5.
    EXPECT_TRUE(drawnAt(QPointF(855, 1100 - (123 + 600) / 2.0), colour)) << "a sloping line from 845 to 865";
    EXPECT_EQ(run.main().traceBox()->linesSinceClear(), linesBefore + 2);

    // Set Zero takes the routine's latest average.
    run.clickMain("SetZero");
    // The interval average 600 is taken, not the overall 282.
    EXPECT_EQ(run.mainCaption("BiasVal"), QStringLiteral("-600"));
    stop();
}

TEST_F(ProgramLiveTest, ReadoutsByDisplayValue)
{
    // Each row has a unit of its own, so each reading is a first one and subAv x 100 over 100
    // samples gives back subAv. Value 0 reads as plain zeros while value 1 already shows -0.2 A
    // and 6 W. The last two rows mark the limit: 1000 x 2 = 2000 is brought down to 1099, but 550
    // x 2 = 1100 is left as it is, and the readouts are alike.
    struct Row {
        int unit;
        quint32 subAv;
        double multiplier;
        int barValue;
        const char* readouts;
    } rows[] = {
        {1, 0, 1, 0, "ADC   0 | Amps 0A | Watts 0W"},
        {2, 1, 1, 1, "ADC   1 | Amps -0.2A | Watts 6W"},
        {3, 13, 1, 13, "ADC   13 | Amps 0A | Watts 45W"},
        {4, 500, 1, 500, "ADC   500 | Amps 6.7A | Watts 1642W"},
        {5, 1000, 1, 1000, "ADC   1000 | Amps 13.6A | Watts 3282W"},
        {6, 1000, 2, 1099, "ADC   1100 | Amps 15A | Watts 3609W"}, // 2000 stops at 1099
        {7, 550, 2, 1100, "ADC   1100 | Amps 15A | Watts 3609W"},
    };
    start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.readouts);
        run.module().MultiplyValue = row.multiplier; // as Set Mult would between two readings
        reading(row.unit, row.subAv * 100, 100);
        EXPECT_EQ(readouts(), QString::fromLatin1(row.readouts));
        EXPECT_EQ(bar(row.unit), row.barValue);
    }
    stop();
}

TEST_F(ProgramLiveTest, WhatIsLoggedAndWhatIsShown)
{
    start();
    reading(2, 50000, 100); // SubAv 500, shown
    const int lines = run.main().traceBox()->linesSinceClear();

    // The interval total is 60000 - 50000 = 10000, but with 0 new samples there is nothing to
    // divide by, so the average keeps its 500.
    reading(2, 60000, 100); // no new samples: logged, not shown
    EXPECT_EQ(run.mainCaption("Label11"), QStringLiteral("SubTot = 10000"));
    EXPECT_EQ(run.mainCaption("Label13"), QStringLiteral("SubAv = 500"));
    EXPECT_EQ(run.main().traceBox()->linesSinceClear(), lines);

    // The device's counts went back: neither logged nor shown; the next is averaged against them.
    run.link.deliver(encodeReadingPacket(2, 60000, 50));
    // 50 - 100 = -50. No log line will come, so the label is the only sign that the packet was
    // handled; reading() would wait in vain.
    EXPECT_TRUE(waitUntil([&] { return run.mainCaption("Label12") == "SubSmpl = -50"; }));

    // 10240 over 60 - 50 = 10 samples is 1024. Measured against the 100 samples before the drop,
    // the interval would be -40 and nothing would be logged.
    reading(2, 60000 + 1024 * 10, 60); // SubAv 1024: logged only
    EXPECT_EQ(run.main().traceBox()->linesSinceClear(), lines);
    // 10230 / 10 = 1023 is the largest interval average that is still shown; one more is logged
    // but not drawn.
    reading(2, 70240 + 1023 * 10, 70); // SubAv 1023: shown
    EXPECT_EQ(run.main().traceBox()->linesSinceClear(), lines + 1);
    EXPECT_EQ(bar(2), 1023);

    // Four records for five packets: the one with falling samples is missing, while the two that
    // were not shown are here.
    EXPECT_EQ(logLines(), (QList<QByteArray>{"12-18-2007\\14:05:33\\50000\\100\\2\\\r",
                                             "12-18-2007\\14:05:33\\60000\\100\\2\\\r",
                                             "12-18-2007\\14:05:33\\70240\\60\\2\\\r",
                                             "12-18-2007\\14:05:33\\80470\\70\\2\\\r"}));
    stop();
}

TEST_F(ProgramLiveTest, GarbageSplitPacketsAndTimePackets)
{
    start();
    // Characters that start no packet, and a reading kind for unit 0, are passed over.
    run.link.deliver(QByteArray("\x01\x0F\x30\x7F ", 5));
    const QByteArray packet = encodeReadingPacket(3, 40000, 100);
    run.link.deliver(packet.left(7));
    // Gives the routine time to read the first seven bytes, so the packet really arrives in two
    // parts. The pause has to stay shorter than the block's wait, or the first part would be given
    // up.
    runEventLoopFor(40);
    EXPECT_TRUE(logLines().isEmpty());
    run.link.deliver(packet.mid(7));
    ASSERT_TRUE(waitUntil([&] { return logLines().size() == 1; }));
    EXPECT_EQ(logLines()[0], QByteArray("12-18-2007\\14:05:33\\40000\\100\\3\\\r"));

    run.link.deliver(encodeTimePacket(4, 12, 34, 56));
    // A time packet changes the unit's label in the first group and leaves no record, as the count
    // of 2 at the end confirms.
    EXPECT_TRUE(waitUntil([&] { return run.mainCaption("Label1(4)") == "4  12.34:56"; }));

    // A block whose rest never comes is dropped; the line goes on with the next packet. Until
    // the routine has given the block up, what comes is taken as its rest, and nothing else
    // shows the giving up: the block's wait, counted from its read, runs out (a coarse timer
    // may be a twentieth late), and a read after that gives it up.
    run.link.deliver(encodeReadingPacket(6, 1, 1).left(9));
    // The wait starts when the bytes are read, not when they are delivered, so the test first
    // makes sure that none are left in the link.
    ASSERT_TRUE(waitUntil([&] { return run.link.waiting() == 0; }));
    QElapsedTimer sinceRead;
    sinceRead.start();
    // The wait depends on the line speed, so the speed given here must match the 2400 in the
    // settings.
    const int blockWaitMs = PacketReader::blockWaitMs(2400);
    ASSERT_TRUE(waitUntil([&] { return sinceRead.elapsed() > blockWaitMs + blockWaitMs / 10 + 20; }));
    // Counted only after the time has run out, so that the next read is sure to find the block
    // expired.
    const int reads = run.link.reads();
    ASSERT_TRUE(waitUntil([&] { return run.link.reads() > reads; }));
    reading(7, 70000, 100);
    // Units 3 and 7 only: neither the garbage, the time packet nor the cut-off packet of unit 6
    // left a record.
    EXPECT_EQ(logLines().size(), 2);
    EXPECT_TRUE(logLines()[1].endsWith("\\70000\\100\\7\\\r"));
    stop();
}

// ---------------------------------------------------------------- the day change

TEST_F(ProgramLiveTest, MidnightSwitchesTheLogAndTheDayNameWithAReadingInMinuteZero)
{
    run.clock.set(QDateTime(QDate(2007, 12, 18), QTime(23, 59, 50)));
    start();
    reading(1, 50000, 100);

    run.clock.set(QDateTime(QDate(2007, 12, 19), QTime(0, 0, 5)));
    // Waiting for minute 0 makes sure the routine has seen the new day before the log name is
    // checked.
    ASSERT_TRUE(waitUntil([&] { return run.mainCaption("Label9") == "Minutes 0"; }));
    EXPECT_EQ(run.module().LogFileName, QStringLiteral("Mains12-19-2007.txt"));
    EXPECT_EQ(run.mainCaption("Label10"), QStringLiteral("Tue 12-19-2007 00:00:05")) << "old day name, new date";
    EXPECT_FALSE(folder.exists("Mains12-19-2007.txt")) << "the new day's log comes with its first record";

    // This reading arrives in minute 0, and that is what renews the day name; it also creates the
    // new log.
    reading(1, 60000, 200, QStringLiteral("Mains12-19-2007.txt"));
    EXPECT_EQ(folder.read("Mains12-19-2007.txt"), QByteArray("12-19-2007\\00:00:05\\60000\\200\\1\\\r\n"));
    EXPECT_EQ(logLines().size(), 1) << "yesterday's log keeps its record only";
    EXPECT_EQ(run.module().DayName, QStringLiteral("Wed"));
    // A second later the date line is written afresh, now with the new name.
    run.clock.set(QDateTime(QDate(2007, 12, 19), QTime(0, 0, 6)));
    EXPECT_TRUE(waitUntil([&] { return run.mainCaption("Label10") == "Wed 12-19-2007 00:00:06"; }));
    stop();
}

TEST_F(ProgramLiveTest, MidnightWithoutAReadingInMinuteZeroKeepsTheDayName)
{
    run.clock.set(QDateTime(QDate(2007, 12, 18), QTime(23, 59, 58)));
    start();
    run.clock.set(QDateTime(QDate(2007, 12, 19), QTime(0, 0, 30)));
    // The routine must see minute 0 pass without a packet before the clock moves on; otherwise the
    // test would jump over the case it is about.
    ASSERT_TRUE(waitUntil([&] { return run.mainCaption("Label9") == "Minutes 0"; }));
    run.clock.set(QDateTime(QDate(2007, 12, 19), QTime(0, 1, 30)));
    ASSERT_TRUE(waitUntil([&] { return run.mainCaption("Label9") == "Minutes 1"; }));

    // The log name has changed with the date all the same; only the day name depends on a reading
    // in minute 0.
    reading(1, 50000, 100, QStringLiteral("Mains12-19-2007.txt"));
    EXPECT_EQ(run.module().DayName, QStringLiteral("Tue"));
    EXPECT_EQ(run.mainCaption("Label10"), QStringLiteral("Tue 12-19-2007 00:01:30"));
    stop();
}

// ---------------------------------------------------------------- failures and the end of the program

TEST_F(ProgramLiveTest, LineFailureIsReportedAndStopThenStartWorksAgain)
{
    start();
    reading(1, 50000, 100);
    // The number and text given to the link come back unchanged in the report, while the context
    // is the routine's own note of where it was.
    run.link.breakLine(57, QStringLiteral("The device on /dev/ttyS0 went away"));
    ASSERT_TRUE(waitUntil([&] { return run.reportCount == 1; }));
    const auto shown = run.shownReport();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->description, QStringLiteral("The device on /dev/ttyS0 went away"));
    EXPECT_EQ(shown->number, QStringLiteral("Error number 57"));
    EXPECT_EQ(shown->context, QStringLiteral("Problem after date change call"));
    EXPECT_TRUE(run.mainShows("StopIt")) << "the buttons stay as running until Stop";
    EXPECT_FALSE(run.program.acquisition().isRunning());

    // A plain click, as the routine has already ended by itself; Stop only brings the buttons back
    // here and adds no second report.
    run.clickMain("StopIt");
    EXPECT_TRUE(run.mainShows("StartIt"));
    start();
    // The record joins the one from before the failure, so the day's log survives the broken line.
    reading(1, 60000, 200);
    EXPECT_EQ(logLines().size(), 2);
    EXPECT_EQ(run.reportCount, 1);
    EXPECT_EQ(run.ends, 0);
    stop();
}

TEST_F(ProgramLiveTest, PortThatWillNotOpenIsReportedAfterItsRetries)
{
    // Far more failures than the routine makes tries, so the report can only come from giving up
    // and not from a late success.
    run.link.failNextOpens(1000, RuntimeError(68, QStringLiteral("Device unavailable: /dev/ttyS0 is busy")));
    run.clickMain("StartIt");
    ASSERT_TRUE(waitUntil([&] { return run.reportCount == 1; })) << "the retries never gave up";
    EXPECT_GT(run.link.failedOpens(), 1) << "a failing open is tried again first";
    ASSERT_TRUE(run.shownReport().has_value());
    EXPECT_EQ(run.shownReport()->description, QStringLiteral("Device unavailable: /dev/ttyS0 is busy"));
    EXPECT_EQ(run.shownReport()->context, QStringLiteral("Problem at Pullin routine"));
    EXPECT_TRUE(folder.exists(kToday)) << "the log was made before the port was tried";
    const int tries = run.link.failedOpens();
    // Leaves room for a retry still pending, which would raise the count.
    runEventLoopFor(100);
    EXPECT_EQ(run.link.failedOpens(), tries) << "no more tries after the report";

    run.clickMain("StopIt");
    EXPECT_TRUE(run.mainShows("StartIt"));
    EXPECT_EQ(run.reportCount, 1);
}

TEST_F(ProgramLiveTest, EndingTheProgramAfterAPacket)
{
    start();
    // Arms the end and does nothing yet: the next packet is still logged in full, and then the
    // routine closes the port and ends the program.
    run.program.acquisition().endProgramAfterPacket();
    reading(1, 50000, 100);
    EXPECT_TRUE(waitUntil([&] { return run.ends == 1; }));
    EXPECT_FALSE(run.link.isOpen());
    EXPECT_FALSE(run.program.acquisition().isRunning());
    // The port is closed by now, so this packet must leave no record; the pause gives a routine
    // that still ran the chance to log it.
    run.link.deliver(encodeReadingPacket(2, 50000, 100));
    runEventLoopFor(50);
    EXPECT_EQ(logLines().size(), 1) << "nothing runs after the end";
    EXPECT_EQ(run.ends, 1);
}

TEST_F(ProgramLiveTest, ClosingTheMainWindowWhileRunningEndsTheProgram)
{
    start();
    // No Stop comes first, and the end is counted at once: closing the window must not depend on
    // the routine having finished.
    run.main().close();
    EXPECT_EQ(run.ends, 1);
}
