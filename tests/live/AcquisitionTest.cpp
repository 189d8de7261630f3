/*
 * Drives an acquisition routine through a scripted serial link, a hand-set clock and a recording
 * view, and checks what reaches the daily log file and the window. Packets are delivered to the
 * link as bytes, the routine picks them up on its timer, appends readings to the log and then
 * draws captions, bars and trace lines on the view. The fixture owns all of these parts, and its
 * helpers start the run, deliver bytes and wait. Timers run on the real event loop, so tests wait
 * for a condition rather than expect a result straight after a delivery. Failures are injected at
 * the port, the log or a single control to see whether they are retried or reported.
 */
#include "RecordingLiveView.h"
#include "support/HostileFiles.h"
#include "support/TestFolder.h"
#include "support/WaitUntil.h"

#include "core/Clock.h"
#include "core/CorvaneModule.h"
#include "device/PacketEncoder.h"
#include "device/ScriptedSerialLink.h"
#include "live/Acquisition.h"
#include "live/Weekday.h"

#include <QDir>
#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace corvane;
using corvane::test::RecordingLiveView;
using corvane::test::runEventLoopFor;
using corvane::test::waitUntil;
namespace test = corvane::test;

namespace {

// The expected numbers below hang on this moment: 14:05 is minute 14 * 60 + 5 = 845 of the day,
// which is the x of the trace points, and 2007-12-18 is a Tuesday.
const QDateTime kTuesdayAfternoon(QDate(2007, 12, 18), QTime(14, 5, 33));
const char* const kTodaysLog = "Mains12-18-2007.txt";

class AcquisitionTest : public ::testing::Test {
protected:
    // Shortens the timer intervals so that ticks, retries and the wait for the rest of a block
    // take tens of milliseconds. The number of tries keeps its default, and tests read it back
    // through timing() instead of assuming it.
    AcquisitionTest()
    {
        module.DayNames = standardDayNames();
        AcquisitionTiming timing;
        timing.tickMs = 20;
        timing.retryIntervalMs = 20;
        timing.minBlockWaitMs = 40;
        acquisition.setTiming(timing);
        QObject::connect(&acquisition, &Acquisition::ended, [this] { ++endedCount; });
    }

    // Retries far enough apart that a test can act between two of them.
    void slowRetries()
    {
        AcquisitionTiming timing = acquisition.timing();
        timing.retryIntervalMs = 150;
        acquisition.setTiming(timing);
    }

    // Serves only the first successful open of a test: opens() counts up over the link's life, so
    // a later start has to be awaited with opens() == 2, as the restart tests do.
    void startRunning()
    {
        acquisition.start();
        ASSERT_TRUE(waitUntil([this] { return link.opens() == 1; }));
        ASSERT_TRUE(acquisition.isRunning());
    }

    QList<QByteArray> logLines(const char* name = kTodaysLog) const
    {
        QList<QByteArray> lines = folder.read(QString::fromLatin1(name)).split('\n');
        // Splitting "a\r\n" at the newline gives "a\r" and an empty tail, and splitting nothing
        // gives one empty part. Dropping that last empty part makes the size the number of
        // complete lines, 0 for an empty log. The carriage return stays, so expected lines end in
        // \r.
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.pop_back();
        return lines;
    }

    // Today's log turns into a folder, so appending to it fails until it is a file again.
    void blockTheLog()
    {
        // The bare name is resolved against the current directory, so this needs the test folder
        // to be the current one. The log must already exist. Its lines go with it, and after
        // unblockTheLog() the next append starts a new file.
        ASSERT_TRUE(QFile::remove(QString::fromLatin1(kTodaysLog)));
        ASSERT_TRUE(QDir(folder.path()).mkdir(QString::fromLatin1(kTodaysLog)));
    }
    void unblockTheLog() { ASSERT_TRUE(QDir(folder.path()).rmdir(QString::fromLatin1(kTodaysLog))); }

    // Delivers packets and waits until the log has grown to the given number of lines.
    void deliverAndLog(const QByteArray& bytes, int linesExpected, const char* name = kTodaysLog)
    {
        link.deliver(bytes);
        // The condition is "at least", so linesExpected must count the lines already there; a
        // number already reached would end the wait at once.
        ASSERT_TRUE(waitUntil([&] { return logLines(name).size() >= linesExpected; }))
            << "log has " << logLines(name).size() << " lines";
        // A reading is displayed after it is logged, so the line count alone does not show that
        // the view has been updated. These few milliseconds let the rest of the packet's handling
        // run.
        runEventLoopFor(5);
    }

    // Until a block of which only a part came has been given up: its wait, counted from the
    // read that took the part, has run out, and a read after that has given the block up.
    // Nothing else shows it, and until then whatever comes is taken as the block's rest.
    void waitUntilTheHalfBlockIsGivenUp(int blockWaitMs)
    {
        // An empty link means the part has been taken, so the block's wait has begun by the time
        // the stopwatch starts. Starting it earlier could end the wait too soon.
        ASSERT_TRUE(waitUntil([this] { return link.waiting() == 0; }));
        QElapsedTimer sinceRead;
        // For a block wait of 40 ms this passes 40 + 4 + 20 = 64 ms.
        sinceRead.start();
        // A coarse timer may run up to a twentieth of its interval late.
        ASSERT_TRUE(waitUntil([&] { return sinceRead.elapsed() > blockWaitMs + blockWaitMs / 10 + 20; }));
        const int reads = link.reads();
        // Time alone is not enough, because the stale part is dropped by a read that happens after
        // the wait has run out. Without one more read, the next packet's first bytes could
        // complete the old block.
        ASSERT_TRUE(waitUntil([&] { return link.reads() > reads; }));
    }

    // Declaration order matters. The acquisition holds references to the module, link, clock and
    // view, so it comes after them and is destroyed before them; the folder comes first and so
    // outlasts everything that writes in it.
    test::TestFolder folder;
    CorvaneModule module;
    ManualClock clock{kTuesdayAfternoon};
    ScriptedSerialLink link;
    RecordingLiveView view{module};
    Acquisition acquisition{module, link, clock, view};
    int endedCount = 0;
};

} // namespace

TEST_F(AcquisitionTest, StartCreatesTodaysLogEmptyBeforeThePortOpens)
{
    // Stale values are planted to see what set-up clears: the entry of unit 3 must return to 0,
    // while index 16, beyond units 1 to 15, must keep its 42.
    module.Live.PrevTotal[3] = 5555;
    module.Live.TraceLastY[16] = 42;
    link.failNextOpens(1, RuntimeError(68, QStringLiteral("Device unavailable")));

    acquisition.start();
    // The first open has failed and waits for its retry; the log is already there, empty.
    EXPECT_EQ(link.failedOpens(), 1);
    EXPECT_EQ(link.opens(), 0);
    EXPECT_TRUE(folder.exists(QString::fromLatin1(kTodaysLog)));
    EXPECT_TRUE(folder.read(QString::fromLatin1(kTodaysLog)).isEmpty());
    EXPECT_EQ(module.LogFileName.toStdString(), kTodaysLog);
    EXPECT_EQ(module.DayName.toStdString(), "Tue");
    EXPECT_EQ(module.ErrorContext.toStdString(), "Problem at Pullin routine");

    ASSERT_TRUE(waitUntil([this] { return link.opens() == 1 && !view.caption("Label9").isEmpty(); }));
    EXPECT_EQ(view.showMainCalls, 1);
    EXPECT_TRUE(view.markerShown);
    EXPECT_EQ(view.caption("ADCLabel").toStdString(), "ADC 0");
    EXPECT_EQ(view.caption("AmpsLabel").toStdString(), "Amps 0A");
    EXPECT_EQ(view.caption("WattsLabel").toStdString(), "Watts 0W");
    for (const char* c : {"Label4", "Label5", "Label8", "Label11", "Label12", "Label13"})
        EXPECT_TRUE(view.caption(c).endsWith(QLatin1String(" = 0"))) << c;
    for (int unit = 1; unit <= 15; ++unit)
        EXPECT_EQ(view.bars[std::size_t(unit)], 0) << unit;
    EXPECT_EQ(module.Live.PrevTotal[3], 0);
    EXPECT_EQ(module.Live.TraceLastY[16], 42);
    EXPECT_EQ(link.portNumber(), 1);
    EXPECT_EQ(link.baudRate(), 2400);
    EXPECT_EQ(link.readLength(), 1);
    // The error context has moved on from the set-up text to the polling text. Later tests use it
    // to tell in which stage a failure happened.
    EXPECT_EQ(module.ErrorContext.toStdString(), "Problem at Orrin100 routine");
    EXPECT_TRUE(view.errors.empty());

    // With no data the poll passes still follow the clock.
    EXPECT_EQ(view.caption("Label10").toStdString(), "Tue 12-18-2007 14:05:33");
    EXPECT_EQ(view.caption("Label9").toStdString(), "Minutes 845");
    // The marker stands 20 to the left of the minute: 845 gives 825, and 846 gives 826.
    EXPECT_EQ(view.markerX, 825);
    // 65 seconds after 14:05:33 is 14:06:38, which is enough to move the minute on by one.
    clock.advanceMs(65'000);
    ASSERT_TRUE(waitUntil([this] { return view.caption("Label9") == QLatin1String("Minutes 846"); }));
    EXPECT_EQ(view.caption("Label10").toStdString(), "Tue 12-18-2007 14:06:38");
    EXPECT_EQ(view.markerX, 826);
    EXPECT_TRUE(view.lines.empty());
}

TEST_F(AcquisitionTest, PortSettingsFollowComPortAndTheBaudTable)
{
    module.ComPort = 2;
    module.BaudRate = 1200; // not in the table: the line keeps its rate
    startRunning();
    EXPECT_EQ(link.portNumber(), 2);
    EXPECT_EQ(link.baudRateSets(), 0);
}

TEST_F(AcquisitionTest, ReadingsAreLoggedAndDisplayedInArrivalOrder)
{
    startRunning();
    // The first reading of unit 5 averages 123456 / 1000 = 123. The second adds 9100 to the total
    // and 10 to the samples, so its interval averages 910 while the overall average is 132556 /
    // 1010 = 131. The time packet in between changes a caption but adds no log line.
    QByteArray stream = encodeReadingPacket(5, 123456, 1000, 7, 9);
    stream += encodeTimePacket(3, 12, 34, 56);
    stream += encodeReadingPacket(2, 600 * 50, 50);
    stream += encodeReadingPacket(5, 123456 + 910 * 10, 1010);
    deliverAndLog(stream, 3);

    EXPECT_EQ(logLines(), (QList<QByteArray>{
                              "12-18-2007\\14:05:33\\123456\\1000\\5\\\r",
                              "12-18-2007\\14:05:33\\30000\\50\\2\\\r",
                              "12-18-2007\\14:05:33\\132556\\1010\\5\\\r",
                          }));
    EXPECT_EQ(view.caption("Label1(3)").toStdString(), "3  12.34:56");

    // Unit 5 first averages 123 (shown as 0), then 910 (shown as 500).
    ASSERT_EQ(view.lines.size(), 3u);
    // A trace starts at x 0 at the height of its own first point, and later lines join the last
    // point to the new one. Height is 1100 less the shown value: 0 gives 1100, 190 gives 910 and
    // 500 gives 600.
    EXPECT_EQ(view.lines[0].from, QPointF(0, 1100));
    EXPECT_EQ(view.lines[0].to, QPointF(845, 1100));
    EXPECT_EQ(view.lines[1].from, QPointF(0, 910));
    EXPECT_EQ(view.lines[1].colour, QColor(255, 0, 0));
    EXPECT_EQ(view.lines[2].from, QPointF(845, 1100));
    EXPECT_EQ(view.lines[2].to, QPointF(845, 600));
    EXPECT_EQ(view.lines[2].colour, QColor(0, 255, 255));
    EXPECT_EQ(view.bars[5], 500);
    // Unit 2 averages 30000 / 50 = 600 and is shown as 190, just as 910 is shown as 500: both are
    // 410 less. An average of 123 would fall below zero and is shown as 0.
    EXPECT_EQ(view.bars[2], 190);
    EXPECT_EQ(module.LastRawAverage, 910);

    EXPECT_EQ(view.caption("Label4").toStdString(), "Total = 132556");
    EXPECT_EQ(view.caption("Label11").toStdString(), "SubTot = 9100");
    EXPECT_EQ(view.caption("Label5").toStdString(), "Samples = 1010");
    EXPECT_EQ(view.caption("Label8").toStdString(), "Average = 131");
    EXPECT_EQ(view.caption("Label12").toStdString(), "SubSmpl = 10");
    EXPECT_EQ(view.caption("Label13").toStdString(), "SubAv = 910");
    EXPECT_EQ(view.caption("ADCLabel").toStdString(), "ADC   500");
    EXPECT_EQ(view.caption("AmpsLabel").toStdString(), "Amps 6.7A");
    EXPECT_EQ(view.caption("WattsLabel").toStdString(), "Watts 1642W");
    // A reading's time goes to the label at 16 plus the unit, so unit 5 writes Label1(21) and unit
    // 2 Label1(18). A time packet writes to the label of the unit itself, as Label1(3) above.
    EXPECT_EQ(view.caption("Label1(21)").toStdString(), "5 14:05:33");
    EXPECT_EQ(view.caption("Label1(18)").toStdString(), "2 14:05:33");
    EXPECT_EQ(module.ErrorContext.toStdString(), "Problem after date change call");
    EXPECT_TRUE(acquisition.isRunning());

    // The packets' captions were written inside runs, each run ended, none inside another.
    EXPECT_GT(view.captionsInRuns, 0);
    EXPECT_GT(view.runsEnded, 0);
    EXPECT_EQ(view.runsOpen, 0);
    EXPECT_FALSE(view.runNested);
}

TEST_F(AcquisitionTest, WhichReadingsAreLoggedAndWhichDisplayed)
{
    startRunning();
    deliverAndLog(encodeReadingPacket(4, 500 * 100, 100), 1); // displayed
    // The sample count has not moved, so there is no interval to average. SubAv keeps the 500 of
    // the reading before, and no line is drawn.
    deliverAndLog(encodeReadingPacket(4, 500 * 100 + 77, 100), 2); // SubSmpl 0: logged only
    EXPECT_EQ(view.caption("Label12").toStdString(), "SubSmpl = 0");
    EXPECT_EQ(view.caption("Label13").toStdString(), "SubAv = 500");
    EXPECT_EQ(view.lines.size(), 1u);

    // 10240 over 10 samples is 1024, one more than the largest interval average that is displayed.
    // The 1023 case further down marks the other side of that limit.
    deliverAndLog(encodeReadingPacket(4, 50077 + 1024 * 10, 110), 3); // SubAv 1024: logged only
    EXPECT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(module.LastRawAverage, 500);

    // Going back (negative SubSmpl) and no samples at all: neither logged nor displayed.
    link.deliver(encodeReadingPacket(4, 100, 60) + encodeReadingPacket(6, 4000, 0));
    deliverAndLog(encodeReadingPacket(4, 100 + 1023 * 5, 65), 4); // SubAv 1023: displayed
    EXPECT_TRUE(logLines()[3].startsWith("12-18-2007\\14:05:33\\5215\\65\\4\\"));
    EXPECT_EQ(view.lines.size(), 2u);
    EXPECT_EQ(module.LastRawAverage, 1023);
}

TEST_F(AcquisitionTest, GarbageAndPacketsSplitAcrossReads)
{
    startRunning();
    const QByteArray packet = encodeReadingPacket(7, 654321, 1234);
    QByteArray garbage;
    for (int code : {0, 15, 48, 200, 255, 32}) // 32: a reading kind for unit 0, dropped alone
        garbage.append(char(code));
    // The packet arrives in three pieces, of 5 bytes, 6 bytes and the rest. The pauses of 10 ms
    // are shorter than the least block wait of 40 ms, so the routine must keep the part it has and
    // join the pieces.
    link.deliver(garbage + packet.left(5));
    runEventLoopFor(10);
    EXPECT_TRUE(logLines().isEmpty());
    link.deliver(packet.mid(5, 6));
    runEventLoopFor(10);
    deliverAndLog(packet.mid(11), 1);
    EXPECT_EQ(logLines(), (QList<QByteArray>{"12-18-2007\\14:05:33\\654321\\1234\\7\\\r"}));
}

TEST_F(AcquisitionTest, BlockThatStopsMidwayIsDroppedAndTheNextPacketDecodes)
{
    module.BaudRate = 115200; // the rest of a block may take 40 ms (the least wait) at this rate
    startRunning();
    // Only the first 9 bytes of unit 9's packet ever come. If they were not given up, the start of
    // unit 10's packet would be taken as their remainder and neither reading would be decoded
    // correctly.
    link.deliver(encodeReadingPacket(9, 111111, 111).left(9));
    waitUntilTheHalfBlockIsGivenUp(acquisition.timing().minBlockWaitMs);
    deliverAndLog(encodeReadingPacket(10, 222222, 222), 1);
    runEventLoopFor(20);
    EXPECT_EQ(logLines(), (QList<QByteArray>{"12-18-2007\\14:05:33\\222222\\222\\10\\\r"}));
}

TEST_F(AcquisitionTest, StopClosesThePort)
{
    startRunning();
    acquisition.stop();
    EXPECT_FALSE(acquisition.isRunning());
    EXPECT_EQ(view.stoppedCalls, 1) << "the window shows Idle because the routine stopped";
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(link.closes(), 1);
    EXPECT_EQ(endedCount, 1);

    // Bytes arriving after the stop are left alone.
    link.deliver(encodeReadingPacket(1, 1000, 10));
    runEventLoopFor(30);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(AcquisitionTest, PortThatCannotBeOpenedIsReportedAfterBoundedRetries)
{
    // Far more failures than there are tries, so the routine must stop at its own limit and not
    // because the port opened.
    link.failNextOpens(1000, RuntimeError(68, QStringLiteral("Device unavailable: /dev/ttyS0")));
    acquisition.start();
    ASSERT_TRUE(waitUntil([this] { return !acquisition.isRunning(); }));
    EXPECT_EQ(link.failedOpens(), acquisition.timing().retryTries);
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0].number, 68);
    EXPECT_EQ(view.errors[0].context.toStdString(), "Problem at Pullin routine");
    EXPECT_EQ(endedCount, 1);
    runEventLoopFor(60);
    EXPECT_EQ(link.failedOpens(), acquisition.timing().retryTries) << "no tries after the report";

    // The next Start tries again.
    link.failNextOpens(2, RuntimeError(68, QStringLiteral("Device unavailable")));
    acquisition.start();
    ASSERT_TRUE(waitUntil([this] { return link.opens() == 1; }));
    EXPECT_TRUE(acquisition.isRunning());
    EXPECT_EQ(view.errors.size(), 1u);
}

TEST_F(AcquisitionTest, StopDuringTheRetriesEndsWithoutAReport)
{
    slowRetries();
    link.failNextOpens(1000, RuntimeError(68, QStringLiteral("Device unavailable")));
    acquisition.start();
    // 30 ms lies between the first failed try and the retry due after 150 ms, so stop() has to
    // cancel a pending retry.
    runEventLoopFor(30);
    ASSERT_EQ(acquisition.phase(), Acquisition::Phase::Retrying);
    acquisition.stop();
    EXPECT_FALSE(acquisition.isRunning());
    runEventLoopFor(60);
    EXPECT_TRUE(view.errors.empty());
    EXPECT_LT(link.failedOpens(), acquisition.timing().retryTries);
    EXPECT_EQ(endedCount, 1);
}

TEST_F(AcquisitionTest, LogThatCannotBeCreatedIsReportedBeforeThePortOpens)
{
    // A folder with the log's name makes creating the file fail. The test requires a nonzero error
    // number without fixing which one.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QString::fromLatin1(kTodaysLog)));
    acquisition.start();
    ASSERT_TRUE(waitUntil([this] { return !acquisition.isRunning(); }));
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_NE(view.errors[0].number, 0);
    EXPECT_EQ(view.errors[0].context.toStdString(), "Problem at Pullin routine");
    EXPECT_EQ(link.opens(), 0);
}

TEST_F(AcquisitionTest, LogThatIsNotAPlainFileIsRetriedThenReportedWithoutWaiting)
{
    test::HangGuard guard(60); // the open of a pipe waits for a writer for ever; the probe must not
    for (const test::Hostile kind : test::allHostileKinds()) {
        ASSERT_TRUE(test::makeHostile(QString::fromLatin1(kTodaysLog), kind));
        // One acquisition goes through every kind, so each round clears the last report and
        // removes the obstacle at its end. It also shows that start() works again directly after
        // an error, without a stop() between.
        view.errors.clear();
        acquisition.start();
        ASSERT_TRUE(waitUntil([this] { return !acquisition.isRunning(); })) << test::hostileName(kind);
        ASSERT_EQ(view.errors.size(), 1u);
        EXPECT_EQ(view.errors[0].number, ErrorNumber::PathFileAccess) << test::hostileName(kind);
        EXPECT_EQ(view.errors[0].context.toStdString(), "Problem at Pullin routine");
        EXPECT_EQ(link.opens(), 0);
        ASSERT_TRUE(QFile::remove(QString::fromLatin1(kTodaysLog)));
    }
}

TEST_F(AcquisitionTest, LogThatCannotBeAppendedToIsRetriedThenReported)
{
    slowRetries();
    startRunning();
    deliverAndLog(encodeReadingPacket(1, 600 * 10, 10), 1);

    // The log turns into a folder for a moment: the retries get the record through.
    blockTheLog();
    link.deliver(encodeReadingPacket(1, 600 * 20, 20));
    // Long enough for the first append to fail and shorter than the 150 ms retry interval, so the
    // log is freed while the record is still waiting.
    runEventLoopFor(40);
    EXPECT_EQ(logLines().size(), 0);
    unblockTheLog();
    // One line, not two: the earlier reading's line was deleted with the file when the log was
    // blocked.
    ASSERT_TRUE(waitUntil([this] { return logLines().size() == 1; }));
    EXPECT_TRUE(waitUntil([this] { return view.lines.size() == 2u; })) << "displayed once logged";
    EXPECT_EQ(logLines()[0], "12-18-2007\\14:05:33\\12000\\20\\1\\\r");
    EXPECT_TRUE(view.errors.empty());

    // For good this time: reported, the port left open, the buttons as they are.
    blockTheLog();
    link.deliver(encodeReadingPacket(1, 600 * 30, 30) + encodeReadingPacket(1, 600 * 40, 40));
    ASSERT_TRUE(waitUntil([this] { return !acquisition.isRunning(); }));
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0].context.toStdString(), "Problem at date change call");
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(link.closes(), 0);
    // Neither of the two readings was displayed: the first never reached the log, and the second
    // was not handled once the run had ended.
    EXPECT_EQ(view.lines.size(), 2u);
}

TEST_F(AcquisitionTest, PacketsReadWithOneBeingRetriedAreHandledAfterItInOrder)
{
    slowRetries();
    startRunning();
    deliverAndLog(encodeReadingPacket(1, 600 * 10, 10), 1);

    // Three readings come at once and are read together; the first cannot be logged for a
    // moment. The two behind it wait for it, and none is lost.
    blockTheLog();
    link.deliver(encodeReadingPacket(1, 600 * 20, 20) + encodeReadingPacket(2, 700 * 20, 20)
                 + encodeReadingPacket(3, 800 * 20, 20));
    // The link must be empty before the log is freed. Then all three readings are already in the
    // routine's hands, and the two behind the failed one can only come from what it has kept.
    ASSERT_TRUE(waitUntil([this] { return link.waiting() == 0; }));
    ASSERT_TRUE(waitUntil([this] { return acquisition.phase() == Acquisition::Phase::Retrying; }));
    unblockTheLog();
    ASSERT_TRUE(waitUntil([this] { return logLines().size() == 3; }));
    EXPECT_EQ(logLines(), (QList<QByteArray>{"12-18-2007\\14:05:33\\12000\\20\\1\\\r",
                                             "12-18-2007\\14:05:33\\14000\\20\\2\\\r",
                                             "12-18-2007\\14:05:33\\16000\\20\\3\\\r"}));
    EXPECT_TRUE(view.errors.empty());
    EXPECT_EQ(acquisition.phase(), Acquisition::Phase::Polling);
}

TEST_F(AcquisitionTest, PacketsThatCameDuringARetryAreTakenAfterThePhaseHasChangedBack)
{
    slowRetries();
    startRunning();
    deliverAndLog(encodeReadingPacket(1, 600 * 10, 10), 1);
    std::vector<Acquisition::Phase> phases;
    QObject::connect(&acquisition, &Acquisition::phaseChanged, [&](Acquisition::Phase p) { phases.push_back(p); });

    // A record waits for its log; a reading that fails at once comes meanwhile. Its failure is
    // reported after the routine is back to polling, never inside the change back.
    blockTheLog();
    link.deliver(encodeReadingPacket(1, 600 * 20, 20));
    ASSERT_TRUE(waitUntil([this] { return acquisition.phase() == Acquisition::Phase::Retrying; }));
    link.deliver(encodeReadingPacket(2, 700 * 20, 20));
    runEventLoopFor(20);
    // Set only now because Label4 is also written during set-up and with the earlier reading,
    // which had to succeed.
    view.failingControl = QStringLiteral("Label4");
    unblockTheLog();
    ASSERT_TRUE(waitUntil([this] { return !acquisition.isRunning(); }));
    using P = Acquisition::Phase;
    // The list is filled in the order the signals arrive, so it shows that Polling was announced
    // before the failure ended the run.
    EXPECT_EQ(phases, (std::vector<P>{P::Retrying, P::Polling, P::EndedAfterError}));
    EXPECT_EQ(acquisition.phase(), P::EndedAfterError);
    EXPECT_EQ(logLines(), QList<QByteArray>{"12-18-2007\\14:05:33\\12000\\20\\1\\\r"}) << "the record that waited went in";
}

TEST_F(AcquisitionTest, PhasesFollowTheRoutineAndAnEndedRunCanBeResumed)
{
    std::vector<Acquisition::Phase> phases;
    QObject::connect(&acquisition, &Acquisition::phaseChanged, [&](Acquisition::Phase p) { phases.push_back(p); });
    using P = Acquisition::Phase;
    EXPECT_EQ(acquisition.phase(), P::Idle);
    EXPECT_FALSE(acquisition.resumeAfterError()) << "nothing to resume";

    link.failNextOpens(1, RuntimeError(68, QStringLiteral("Device unavailable")));
    startRunning();
    // A failed open sends the routine through set-up again, which is why SettingUp appears twice
    // before Polling.
    EXPECT_EQ(phases, (std::vector<P>{P::SettingUp, P::Retrying, P::SettingUp, P::Polling}));
    EXPECT_FALSE(acquisition.resumeAfterError()) << "already running";
    deliverAndLog(encodeReadingPacket(3, 500 * 10, 10), 1);
    ASSERT_NE(module.Live.PrevTotal[3], 0);

    // The phase is checked straight after this call with no waiting, so a broken line must end the
    // run at once and without retries.
    link.breakLine(57, QStringLiteral("Device I/O error: the device was unplugged"));
    ASSERT_EQ(acquisition.phase(), P::EndedAfterError);
    ASSERT_TRUE(acquisition.endingError().has_value());
    EXPECT_EQ(acquisition.endingError()->number(), 57);
    EXPECT_EQ(endedCount, 1);

    // Stop still shown: the device comes back and the run is taken up again from the set-up.
    phases.clear();
    ASSERT_TRUE(acquisition.resumeAfterError());
    EXPECT_EQ(phases, (std::vector<P>{P::SettingUp, P::Polling}));
    EXPECT_EQ(module.Live.PrevTotal[3], 0) << "the per-unit tables start afresh";
    EXPECT_EQ(view.caption("Label4").toStdString(), "Total = 0");
    EXPECT_FALSE(acquisition.endingError().has_value());
    EXPECT_EQ(link.opens(), 2);
    // The line logged before the break still counts here: taking the run up again on the same day
    // adds to the log and does not empty it.
    deliverAndLog(encodeReadingPacket(3, 500 * 20, 20), 2);

    // A failure reported, then the window's Stop: Idle, the port left as it was.
    link.breakLine(57, QStringLiteral("Device I/O error: the device was unplugged"));
    ASSERT_EQ(acquisition.phase(), P::EndedAfterError);
    acquisition.stop();
    EXPECT_EQ(acquisition.phase(), P::Idle);
    EXPECT_EQ(link.closes(), 0) << "the port is left as it was";
    EXPECT_FALSE(acquisition.resumeAfterError());
}

TEST_F(AcquisitionTest, FailureBeforeTheFirstReadingIsRetriedThenReported)
{
    slowRetries();
    startRunning();
    // Writing this caption now fails with error 340. The time packet for unit 2 writes it, and no
    // reading has been handled yet, so the error context is still that of polling and the failure
    // is retried.
    view.failingControl = QStringLiteral("Label1(2)");
    link.deliver(encodeTimePacket(2, 8, 15, 0));
    runEventLoopFor(40);
    EXPECT_TRUE(acquisition.isRunning()) << "retried, not yet reported";
    ASSERT_TRUE(waitUntil([this] { return !acquisition.isRunning(); }));
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0].number, 340);
    EXPECT_EQ(view.errors[0].context.toStdString(), "Problem at Orrin100 routine");
}

TEST_F(AcquisitionTest, FailureAfterTheFirstReadingIsReportedAtOnce)
{
    startRunning();
    // One handled reading is the only difference from the test before. It moves the error context
    // on to "Problem after date change call", and from there the same failing caption ends the run
    // without a retry.
    deliverAndLog(encodeReadingPacket(2, 700 * 10, 10), 1);
    view.failingControl = QStringLiteral("Label1(2)");
    link.deliver(encodeTimePacket(2, 8, 15, 0));
    ASSERT_TRUE(waitUntil([this] { return !acquisition.isRunning(); }));
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0].number, 340);
    EXPECT_EQ(view.errors[0].context.toStdString(), "Problem after date change call");
    EXPECT_TRUE(link.isOpen());
}

TEST_F(AcquisitionTest, LineFailureIsReportedAndStartWorksAgain)
{
    startRunning();
    deliverAndLog(encodeReadingPacket(3, 500 * 10, 10), 1);
    link.breakLine(57, QStringLiteral("Device I/O error: the device was unplugged"));
    ASSERT_TRUE(waitUntil([this] { return !acquisition.isRunning(); }));
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0].number, 57);
    EXPECT_EQ(endedCount, 1);

    // The window's Stop, then Start once the device is back.
    EXPECT_EQ(view.stoppedCalls, 0) << "Stop stays shown after a report";
    // The run has already ended, but the view is told that it stopped only through this call. A
    // report alone leaves the window as it was.
    acquisition.stop();
    EXPECT_EQ(view.stoppedCalls, 1);
    acquisition.start();
    ASSERT_TRUE(waitUntil([this] { return link.opens() == 2; }));
    deliverAndLog(encodeReadingPacket(3, 500 * 20, 20), 2);
    EXPECT_TRUE(acquisition.isRunning());
    EXPECT_EQ(view.errors.size(), 1u);
}

TEST_F(AcquisitionTest, MidnightSwitchesTheLogAndRestartsTheTraces)
{
    // 23:59 is minute 1439, the last x of the day. The average of 600 gives a height of 910 all
    // through this test, so only x shows where a trace restarts.
    clock.set(QDateTime(QDate(2007, 12, 18), QTime(23, 59, 50)));
    startRunning();
    deliverAndLog(encodeReadingPacket(1, 600 * 100, 100), 1, "Mains12-18-2007.txt");
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(view.lines[0].to, QPointF(1439, 910));

    // A pass in the first minute switches the log name; the day name waits for a reading.
    clock.set(QDateTime(QDate(2007, 12, 19), QTime(0, 0, 5)));
    ASSERT_TRUE(waitUntil([this] { return module.LogFileName == QLatin1String("Mains12-19-2007.txt"); }));
    runEventLoopFor(30);
    EXPECT_EQ(module.DayName.toStdString(), "Tue");
    EXPECT_EQ(view.caption("Label10").toStdString(), "Tue 12-19-2007 00:00:05");
    // Switching the name creates no file. The new day's log appears with its first reading.
    EXPECT_FALSE(folder.exists(QStringLiteral("Mains12-19-2007.txt")));

    clock.set(QDateTime(QDate(2007, 12, 19), QTime(0, 0, 10)));
    // This reading is still measured against yesterday's totals: 6000 over 10 samples is 600, so
    // it is displayed. The totals are forgotten only after that.
    deliverAndLog(encodeReadingPacket(1, 600 * 110, 110), 1, "Mains12-19-2007.txt");
    EXPECT_EQ(module.DayName.toStdString(), "Wed");
    EXPECT_EQ(logLines("Mains12-18-2007.txt").size(), 1);
    ASSERT_EQ(view.lines.size(), 2u);
    EXPECT_EQ(view.lines[1].from, QPointF(0, 910)) << "the trace restarts at the left edge";
    EXPECT_EQ(view.lines[1].to, QPointF(0, 910));

    // The totals were forgotten at midnight: the next interval is far too large to display.
    clock.set(QDateTime(QDate(2007, 12, 19), QTime(0, 0, 40)));
    deliverAndLog(encodeReadingPacket(1, 600 * 120, 120), 2, "Mains12-19-2007.txt");
    EXPECT_EQ(view.lines.size(), 2u);
    // The previous total is back at 0 but the previous sample count is still 110, so the interval
    // is 72000 / (120 - 110) = 7200, over the limit of 1023. The reading is logged and becomes the
    // base for the next: 6000 / 10 = 600.
    EXPECT_EQ(view.caption("Label13").toStdString(), "SubAv = 7200");

    clock.set(QDateTime(QDate(2007, 12, 19), QTime(0, 1, 10)));
    deliverAndLog(encodeReadingPacket(1, 600 * 130, 130), 3, "Mains12-19-2007.txt");
    ASSERT_EQ(view.lines.size(), 3u);
    EXPECT_EQ(view.lines[2].from, QPointF(0, 910));
    EXPECT_EQ(view.lines[2].to, QPointF(1, 910));
    EXPECT_EQ(logLines("Mains12-19-2007.txt")[2], "12-19-2007\\00:01:10\\78000\\130\\1\\\r");
}

TEST_F(AcquisitionTest, EndingTheProgramAfterAPacket)
{
    startRunning();
    acquisition.endProgramAfterPacket();
    // The interval average of 2000 is over the display limit, and a reading that is only logged
    // does not reach the check that ends the program. The request stays pending until a packet
    // gets that far.
    deliverAndLog(encodeReadingPacket(4, 2000 * 10, 10), 1); // logged, SubAv 2000: not displayed
    EXPECT_TRUE(acquisition.isRunning());
    EXPECT_EQ(view.endProgramCalls, 0);

    link.deliver(encodeTimePacket(4, 23, 59, 59)); // accepted: the end-of-packet check follows
    ASSERT_TRUE(waitUntil([this] { return !acquisition.isRunning(); }));
    EXPECT_EQ(view.endProgramCalls, 1);
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(view.caption("Label1(4)").toStdString(), "4  23.59:59");
}

TEST_F(AcquisitionTest, EndingTheProgramAfterADisplayedReading)
{
    startRunning();
    acquisition.endProgramAfterPacket();
    // Both readings arrive together. The first averages 700 and is displayed, which ends the
    // program, so the second must be left unhandled even though its bytes were already delivered.
    deliverAndLog(encodeReadingPacket(4, 700 * 10, 10) + encodeReadingPacket(4, 700 * 20, 20), 1);
    ASSERT_TRUE(waitUntil([this] { return !acquisition.isRunning(); }));
    EXPECT_EQ(view.endProgramCalls, 1);
    EXPECT_EQ(logLines().size(), 1) << "nothing after the end";
    EXPECT_EQ(link.closes(), 1);
}
