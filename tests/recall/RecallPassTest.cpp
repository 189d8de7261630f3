/*
 * Runs RecallPass over day logs written to a test folder and checks its lines, captions, totals
 * and errors. A Fixture joins the pass to a module, a clock set by hand and a fake view that
 * records what it is given. A test sets the clock, date mode and boxes, writes logs, calls run()
 * and then reads the view and the module's UnitCost. Expected points follow one rule: x is the
 * record's minute of the day, y is 1100 minus the display value, which is the interval's average
 * with the bias added.
 */
#include "recall/RecallPass.h"

#include "FakeRecallView.h"
#include "QStringPrinting.h"
#include "RecordCost.h"
#include "RunPass.h"
#include "support/HostileFiles.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

using namespace corvane;
using corvane::test::recordCost;
using corvane::test::FakeRecallView;
using corvane::test::TestFolder;
namespace test = corvane::test;

namespace {

// A log line as the writer makes it.
QByteArray line(int minute, std::int64_t total, std::int64_t samples, int unit)
{
    const QString time = QStringLiteral("%1:%2:00").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
    // The date field is 12-18-2007 whatever file the line goes into. Tests that put such lines in
    // logs of other days still expect them drawn, so a record is not matched against the date in
    // its file's name.
    return (QStringLiteral("12-18-2007\\") + time + QStringLiteral("\\%1\\%2\\%3\\\r\n").arg(total).arg(samples).arg(unit)).toLatin1();
}

// Records of one unit, one per listed minute, each interval averaging `average`.
QByteArray steadyLog(int unit, int average, const std::vector<int>& minutes)
{
    // Total and samples are running sums because the trace works on differences between records.
    // With average 510 the records carry 5100/10, then 10200/20; the first, taken against zero,
    // and the second, taken against the first, both come to 510.
    QByteArray log;
    std::int64_t total = 0;
    std::int64_t samples = 0;
    for (int m : minutes) {
        total += std::int64_t(average) * 10;
        samples += 10;
        log += line(m, total, samples, unit);
    }
    return log;
}

// Raw average that gives display value v at the default calibration (bias -410, multiply 1).
int rawFor(int v) { return v + 410; }

struct Fixture {
    TestFolder folder;
    CorvaneModule module;
    ManualClock clock{QDateTime(QDate(2007, 12, 18), QTime(12, 0))};
    FakeRecallView view;
    RecallPass pass{module, clock, view};

    void run() { test::runPassToEnd(pass); }
    void write(const char* name, const QByteArray& bytes) { folder.write(QString::fromLatin1(name), bytes); }
};

// The pass shows a "File = " line for a day it steps to even when there is no log, so in the range
// tests this list can hold more names than files were written.
std::vector<QString> names(std::initializer_list<const char*> list)
{
    std::vector<QString> out;
    for (const char* n : list)
        out.push_back(QStringLiteral("File = ") + QString::fromLatin1(n));
    return out;
}

} // namespace

TEST(RecallPass, CurrentDateDrawsTodaysLogAndShowsItsTotals)
{
    Fixture f;
    f.view.cost = QStringLiteral("12");
    f.write("Mains12-18-2007.txt", steadyLog(3, rawFor(550), {360}));
    f.run();
    EXPECT_EQ(f.view.clears, 1);
    EXPECT_EQ(f.view.fileLines(), names({"Mains12-18-2007.txt"}));
    ASSERT_EQ(f.view.lines.size(), 1u);
    EXPECT_EQ(f.view.lines[0].from, QPointF(0, 550));
    EXPECT_EQ(f.view.lines[0].to, QPointF(360, 550));
    EXPECT_EQ(f.view.lines[0].colour, QColor(255, 255, 0)) << "unit 3 is yellow";
    // Display value 550 is half of the 1100 that stands for 15 A, so 7.5 A at 240 V is 1.8 kW. Six
    // hours make 10.8 kWh, at 0.12 a cost of 1.296. The text is £1.29, so the figure is cut to
    // pence, not rounded. Units without records keep their bare number.
    EXPECT_EQ(f.view.legend[3], QStringLiteral("3 £1.29"));
    EXPECT_EQ(f.view.legend[4], QStringLiteral("4"));
    EXPECT_EQ(f.view.legend[16], QStringLiteral("16"));
    EXPECT_EQ(f.view.lastCaption(QStringLiteral("Label8")), QStringLiteral("£1.29"));
    EXPECT_EQ(f.module.ErrorContext, QStringLiteral("Mains12-18-2007.txt"));
    EXPECT_TRUE(f.view.errors.empty());
}

TEST(RecallPass, AMissingSingleFileShowsNoFileFoundAndNoTotals)
{
    // Both modes ask for a single file: 12-18 from the clock, or 12-01 from the box. Only 12-02
    // exists, so a pass that fell back to a neighbouring day would draw lines here.
    for (const DateMode mode : {DateMode::CurrentDate, DateMode::SelectedDate}) {
        Fixture f;
        f.module.UnitCost[5] = 3; // left by an earlier pass
        f.view.mode = mode;
        f.view.boxes.selected = QStringLiteral("12-01-2007");
        f.write("Mains12-02-2007.txt", steadyLog(1, rawFor(100), {1, 2}));
        f.run();
        EXPECT_EQ(f.view.lastCaption(QStringLiteral("Label2")), QStringLiteral("No file found"));
        EXPECT_TRUE(f.view.lines.empty());
        for (int u = 1; u <= 16; ++u)
            EXPECT_EQ(f.view.legend[u], QString::number(u));
        // The view keeps the whole history of a caption. One empty entry means that the total was
        // blanked once and that no figure was written afterwards.
        EXPECT_EQ(f.view.captions[QStringLiteral("Label8")], std::vector<QString>{QString()}) << "emptied, no total";
        EXPECT_EQ(f.module.UnitCost[5], 0);
        EXPECT_TRUE(f.view.errors.empty());
    }
}

TEST(RecallPass, SelectedDateReadsThatDayOnly)
{
    Fixture f;
    f.view.mode = DateMode::SelectedDate;
    f.view.boxes.selected = QStringLiteral("12-01-2007");
    f.write("Mains12-01-2007.txt", steadyLog(2, rawFor(100), {10, 11}));
    f.write("Mains12-02-2007.txt", steadyLog(2, rawFor(100), {20, 21}));
    f.run();
    EXPECT_EQ(f.view.fileLines(), names({"Mains12-01-2007.txt"}));
    ASSERT_EQ(f.view.lines.size(), 2u);
    // The x of 11 can only come from the 12-01 log, since the other log's records lie at minutes
    // 20 and 21.
    EXPECT_EQ(f.view.lines[1].to, QPointF(11, 1000));
}

TEST(RecallPass, FromToStepsAcrossTheYearAndPassesOverMissingDays)
{
    Fixture f;
    // The clock stands two months past the "to" date, so it is the box, not today, that has to end
    // the pass before 01-03-2008.
    f.clock.set(QDateTime(QDate(2008, 3, 1), QTime(9, 0)));
    f.view.mode = DateMode::FromTo;
    f.view.boxes.from = QStringLiteral("12-30-2007");
    f.view.boxes.to = QStringLiteral("01-02-2008");
    f.view.cost = QStringLiteral("10");
    f.write("Mains12-30-2007.txt", steadyLog(1, rawFor(1100), {60}));
    f.write("Mains01-02-2008.txt", steadyLog(1, rawFor(1100), {120}));
    f.write("Mains01-03-2008.txt", steadyLog(1, rawFor(1100), {180})); // after the "to" date
    f.run();
    EXPECT_EQ(f.view.fileLines(),
              names({"Mains12-30-2007.txt", "Mains12-31-2007.txt", "Mains01-01-2008.txt", "Mains01-02-2008.txt"}));
    ASSERT_EQ(f.view.lines.size(), 2u);
    EXPECT_EQ(f.view.lines[1].from, QPointF(0, 0)) << "each file starts again at the left edge";
    EXPECT_EQ(f.view.lines[1].to, QPointF(120, 0));
    // 15 A at 240 V: one hour and two hours at 0.10 per kW/Hr.
    EXPECT_NEAR(f.module.UnitCost[1], 0.36 + 0.72, 1e-9);
    // UnitCost runs on over the files of one pass, although the trace starts again with each file.
    // That is why 0.36 from the first log and 0.72 from the second show as one total.
    EXPECT_EQ(f.view.lastCaption(QStringLiteral("Label8")), QStringLiteral("£1.08"));
    EXPECT_TRUE(f.view.errors.empty());
}

TEST(RecallPass, SinceStepsAcrossMonthEndsUpToToday)
{
    Fixture f;
    f.clock.set(QDateTime(QDate(2007, 12, 2), QTime(9, 0)));
    f.view.mode = DateMode::Since;
    f.view.boxes.since = QStringLiteral("11-29-2007");
    f.write("Mains11-29-2007.txt", steadyLog(4, rawFor(200), {100}));
    f.write("Mains12-02-2007.txt", steadyLog(4, rawFor(300), {200}));
    f.run();
    // The stepping gives November a 31st day. The name is shown like any other and, having no log,
    // is passed over, so the range still reaches December.
    EXPECT_EQ(f.view.fileLines(), names({"Mains11-29-2007.txt", "Mains11-30-2007.txt", "Mains11-31-2007.txt",
                                         "Mains12-01-2007.txt", "Mains12-02-2007.txt"}));
    ASSERT_EQ(f.view.lines.size(), 2u);
    EXPECT_EQ(f.view.lines[0].to, QPointF(100, 900));
    EXPECT_EQ(f.view.lines[1].to, QPointF(200, 800));
    EXPECT_FALSE(f.view.lastCaption(QStringLiteral("Label8")).isEmpty());
}

TEST(RecallPass, ADateBoxThatNamesNoFileCountsAsMissing)
{
    Fixture f;
    f.clock.set(QDateTime(QDate(2007, 12, 31), QTime(9, 0)));
    f.view.mode = DateMode::FromTo;
    f.view.boxes.from = QStringLiteral("12/30/2007"); // read back by position as 12-30-2007
    f.view.boxes.to = QStringLiteral("12-31-2007");
    // With this folder in place the typed name is a path whose parent exists and whose last part,
    // 2007.txt, does not. What is tested is therefore a missing file, not a missing folder.
    ASSERT_TRUE(QDir(f.folder.path()).mkpath(QStringLiteral("Mains12/30")));
    f.write("Mains12-31-2007.txt", steadyLog(1, rawFor(100), {5}));
    f.run();
    EXPECT_EQ(f.view.fileLines(), names({"Mains12/30/2007.txt", "Mains12-31-2007.txt"}));
    EXPECT_TRUE(f.view.errors.empty());
    EXPECT_EQ(f.view.lines.size(), 1u);

    Fixture g;
    g.view.mode = DateMode::SelectedDate;
    g.view.boxes.selected = QStringLiteral("../12-18-2007");
    g.run();
    EXPECT_EQ(g.view.lastCaption(QStringLiteral("Label2")), QStringLiteral("No file found"));
}

TEST(RecallPass, AFileThatCannotBeReadIsReportedAndEndsThePass)
{
    Fixture f;
    f.view.mode = DateMode::Since;
    f.view.boxes.since = QStringLiteral("12-16-2007");
    f.write("Mains12-16-2007.txt", steadyLog(1, rawFor(100), {5}));
    // A folder bearing the log's name is there but cannot be read as a file. That must end the
    // pass with an error, unlike a day with no log, which is passed over in silence.
    ASSERT_TRUE(QDir(f.folder.path()).mkdir(QStringLiteral("Mains12-17-2007.txt")));
    f.write("Mains12-18-2007.txt", steadyLog(1, rawFor(100), {5}));
    f.run();
    ASSERT_EQ(f.view.errors.size(), 1u);
    EXPECT_EQ(f.view.errors[0].number(), ErrorNumber::PathFileAccess);
    EXPECT_TRUE(f.view.errors[0].description().contains(QStringLiteral("Mains12-17-2007.txt")));
    EXPECT_EQ(f.module.ErrorContext, QStringLiteral("Mains12-17-2007.txt"));
    EXPECT_EQ(f.view.lines.size(), 1u) << "the pass ends at the failing file";
    // The 12-16 log was already drawn when the error came, yet neither the total nor the legend
    // shows a cost: figures for part of a range are not presented as a result.
    EXPECT_EQ(f.view.captions[QStringLiteral("Label8")], std::vector<QString>{QString()}) << "no totals";
    EXPECT_EQ(f.view.legend[1], QStringLiteral("1"));
}

TEST(RecallPass, TheUnitFilter)
{
    // Totals and samples grow by one sample a minute. Unit 2 at minute 3 has total 610 * 3 and
    // samples 3, so its difference from minute 2 is 610 over one sample, display value 200.
    QByteArray log;
    for (int m = 1; m <= 3; ++m)
        for (int u = 1; u <= 6; ++u)
            log += line(m, std::int64_t(rawFor(100 * u)) * m, m, u);
    const struct {
        bool all;
        std::set<int> ticked;
        std::set<int> drawn;
    } cases[] = {
        {true, {}, {1, 2, 3, 4, 5, 6}},
        {false, {2, 5}, {2, 5}},
        {false, {}, {}},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.view.allUnits = c.all;
        f.view.tickedUnits = c.ticked;
        f.write("Mains12-18-2007.txt", log);
        f.run();
        // The height of a line gives its unit back: unit 5 draws value 500 at y 600, and (1100 -
        // 600) / 100 is 5.
        std::set<int> drawn;
        for (const auto& l : f.view.lines)
            drawn.insert(int(1100 - l.to.y()) / 100);
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(f.view.lines.size(), 3 * c.drawn.size());
        for (int u = 1; u <= 6; ++u)
            EXPECT_EQ(f.module.UnitCost[std::size_t(u)] > 0, c.drawn.count(u) > 0) << u;
        // A total is shown even when no unit is ticked and nothing is drawn. An empty caption is
        // kept for passes that found no file or failed.
        EXPECT_EQ(f.view.lastCaption(QStringLiteral("Label8")).isEmpty(), false);
    }
}

TEST(RecallPass, BothTraceModes)
{
    const QByteArray log = steadyLog(1, rawFor(500), {1, 2, 3});
    Fixture continuous;
    continuous.write("Mains12-18-2007.txt", log);
    continuous.run();
    ASSERT_EQ(continuous.view.lines.size(), 3u);
    EXPECT_EQ(continuous.view.lines[0].from, QPointF(0, 600));
    EXPECT_EQ(continuous.view.lines[0].to, QPointF(1, 600));
    EXPECT_EQ(continuous.view.lines[2].from, QPointF(2, 600));

    Fixture strokes;
    strokes.view.continuousTicked = false;
    strokes.write("Mains12-18-2007.txt", log);
    strokes.run();
    ASSERT_EQ(strokes.view.lines.size(), 3u);
    // With a record in each minute, one-minute strokes cover the same points as joined lines. The
    // modes part only at gaps: after minutes 3 and 10, a joined line starts at 3 and a stroke at
    // 9.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(strokes.view.lines[std::size_t(i)].from, QPointF(i, 600));
        EXPECT_EQ(strokes.view.lines[std::size_t(i)].to, QPointF(i + 1, 600));
    }
}

TEST(RecallPass, ShortAndBrokenLines)
{
    Fixture f;
    QByteArray log = line(10, 5000, 10, 4);   // 500 -> 90
    // Nothing is drawn for this record, but its total still replaces 5000 as the previous one. The
    // next difference is therefore 8000 - 7000, not 8000 - 5000.
    log += "12-18-2007\\10:11:00\\7000\\\r\n"; // Samples and unit carried over: no new samples
    log += line(12, 8000, 20, 4);             // (8000-7000) \ 10 = 100 -> below zero after bias
    log += "12-18-2007\\10:13:00\\1\\2\\3\\4\\5\\\r\n"; // too many fields
    // The line with too many fields must leave the tables untouched, so this record is taken
    // against 8000 and 20 samples: (16000 - 8000) / 10 = 800.
    log += line(14, 16000, 30, 4);            // 800 -> 390, from the last drawn point
    log += "12-18-2007\\10:15:00\\99999\\40\\4\\";       // torn: no line end
    f.write("Mains12-18-2007.txt", log);
    f.run();
    ASSERT_EQ(f.view.lines.size(), 2u);
    EXPECT_EQ(f.view.lines[1].from, QPointF(10, 1010));
    EXPECT_EQ(f.view.lines[1].to, QPointF(14, 710));
    // A total of 16000, not 99999, shows that the torn line did not reach the tables. A line with
    // no end may be half written, so its last figures can't be relied on.
    EXPECT_EQ(f.pass.tables().PrevTotal[4], 16000);
}

TEST(RecallPass, ReadsTheWindowAndTheCalibrationAfreshForEveryRecord)
{
    Fixture f;
    std::vector<int> minutes;
    for (int m = 1; m <= 60; ++m)
        minutes.push_back(m);
    f.write("Mains12-18-2007.txt", steadyLog(1, rawFor(1000), minutes));
    f.view.cost = QStringLiteral("10");
    f.view.onDraw = [&] {
        if (f.view.lines.size() == 30) {
            f.view.cost = QStringLiteral("20");
            f.view.continuousTicked = false;
            // The raw average stays 1410: with bias -410 it gives 1000, drawn at y 100, and with
            // -960 it gives 450, drawn at y 650.
            f.module.BiasValue = -960; // the same averages now draw at 450
        }
    };
    f.run();
    ASSERT_EQ(f.view.lines.size(), 60u);
    EXPECT_EQ(f.view.lines[29].to, QPointF(30, 100));
    EXPECT_EQ(f.view.lines[30].from, QPointF(30, 100)) << "a stroke from the last level";
    EXPECT_EQ(f.view.lines[30].to, QPointF(31, 650));
    // The records lie one minute apart, so the positions 1 and 0 give the same span as any other
    // pair in this log, and one figure can be multiplied by 30.
    const double before = *recordCost(1000, 1, 0, 240, 10);
    const double after = *recordCost(450, 1, 0, 240, 20);
    EXPECT_NEAR(f.module.UnitCost[1], 30 * before + 30 * after, 1e-12);
    EXPECT_EQ(f.module.Live.TraceLastY[1], -1) << "the live display's tables are not touched";
}

TEST(RecallPass, AStartWhileAPassRunsIsIgnored)
{
    Fixture f;
    f.write("Mains12-18-2007.txt", steadyLog(1, rawFor(100), {1, 2, 3}));
    QEventLoop loop;
    // The signal is connected before the start, and the pass must still be running when
    // loop.exec() is reached. A quit that arrives before exec() is lost, and the loop would then
    // wait for ever; the assertion below rules that out.
    QObject::connect(&f.pass, &RecallPass::finished, &loop, &QEventLoop::quit);
    f.pass.Recall();
    ASSERT_TRUE(f.pass.isRunning());
    f.pass.Recall();
    loop.exec();
    // The second start is dropped, neither queued nor treated as a restart. Either of those would
    // clear the view twice.
    EXPECT_EQ(f.view.clears, 1);
    EXPECT_EQ(f.view.lines.size(), 3u);
    EXPECT_EQ(f.view.fileLines().size(), 1u);
}

TEST(RecallPass, ALongPassReturnsToTheEventLoopBetweenSlices)
{
    Fixture f;
    f.clock.set(QDateTime(QDate(2007, 12, 31), QTime(23, 0)));
    std::vector<int> minutes;
    for (int m = 0; m < 1440; ++m)
        minutes.push_back(m);
    const QByteArray day = steadyLog(1, rawFor(300), minutes);
    for (int d = 1; d <= 31; ++d)
        f.folder.write(QStringLiteral("Mains12-%1-2007.txt").arg(d, 2, 10, QLatin1Char('0')), day);
    f.view.mode = DateMode::Since;
    f.view.boxes.since = QStringLiteral("12-01-2007");
    // A slice of no length is used up at once, so the pass has to hand control back many times in
    // these 44640 records.
    f.pass.setSliceMilliseconds(0);

    int timersRunDuringThePass = 0;
    QTimer ticker;
    // A timer with interval 0 fires whenever the event loop gets a turn, so the count shows how
    // often the pass gave way. Ticks outside the pass are not counted.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (f.pass.isRunning())
            ++timersRunDuringThePass;
    });
    ticker.start(0);
    f.run();
    ticker.stop();
    EXPECT_GT(timersRunDuringThePass, 10);
    // The exact count also shows that no record is lost or drawn twice where one slice ends and
    // the next begins.
    EXPECT_EQ(f.view.lines.size(), 31u * 1440);
}

TEST(RecallPass, AStopOfLiveAcquisitionDuringThePassLetsThePassGoOn)
{
    Fixture f;
    std::vector<int> minutes;
    for (int m = 0; m < 1440; ++m)
        minutes.push_back(m);
    f.write("Mains12-18-2007.txt", steadyLog(1, rawFor(300), minutes));
    f.pass.setSliceMilliseconds(0);
    // The shot is queued before run() but needs the event loop to fire, so the flag changes after
    // the start. The zero slice above gives it a turn between records.
    QTimer::singleShot(0, [&] { f.module.StopFlag = 1; });
    f.run();
    EXPECT_EQ(f.view.lines.size(), 1440u) << "every record drawn";
    EXPECT_FALSE(f.view.captions[QStringLiteral("Label8")].back().isEmpty()) << "totals shown";
}

TEST(RecallPass, ADayLogThatIsNotAPlainFileIsReportedAtOnceAndEndsThePass)
{
    test::HangGuard guard(120); // the pass used to wait for ever in the open of a pipe
    for (const test::Hostile kind : test::allHostileKinds()) {
        // A new Fixture for each kind starts with an empty view, so the single error counted below
        // belongs to that kind.
        Fixture f;
        f.view.mode = DateMode::Since;
        f.view.boxes.since = QStringLiteral("12-17-2007");
        ASSERT_TRUE(test::makeHostile(QStringLiteral("Mains12-17-2007.txt"), kind));
        // This log is good and comes after the bad one. A pass that carried on past the error
        // would draw its one record.
        f.write("Mains12-18-2007.txt", steadyLog(1, rawFor(100), {5}));
        f.run();
        ASSERT_EQ(f.view.errors.size(), 1u) << test::hostileName(kind);
        EXPECT_EQ(f.view.errors[0].number(), ErrorNumber::PathFileAccess);
        EXPECT_TRUE(f.view.errors[0].description().contains(QStringLiteral("Mains12-17-2007.txt")));
        EXPECT_EQ(f.module.ErrorContext, QStringLiteral("Mains12-17-2007.txt"));
        EXPECT_TRUE(f.view.lines.empty());
    }
}

TEST(RecallPass, AHugeFileWithNoLineEndsKeepsMemoryFlatAndTheWindowAnswering)
{
    // A gigabyte of zeros (a hole, so it takes no disk) between two records.
    Fixture f;
    const QByteArray first = line(1, 10 * rawFor(300), 10, 2);
    // The leading line end closes the run of zeros. Without it the zeros and the second record
    // would form one long line, and that record could not be read.
    const QByteArray last = "\r\n" + line(2, 20 * rawFor(300), 20, 2);
    ASSERT_TRUE(test::makeSparseFile(QStringLiteral("Mains12-18-2007.txt"), qint64(1) << 30, first, last));

    // A timer standing in for the window's events: how long did it ever wait for its turn?
    QElapsedTimer sinceTick;
    qint64 longestWait = 0;
    QTimer tick;
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // restart() returns the time since the previous tick and begins a new measurement, so the
        // result is the longest gap between two ticks, the 20 ms interval included. Reading the
        // gigabyte in one go would show up as one long gap.
        longestWait = std::max(longestWait, sinceTick.restart());
    });
    tick.start();
    sinceTick.start();
    const long memoryBefore = test::peakMemoryKb();
    f.run();
    const long memoryGrowth = test::peakMemoryKb() - memoryBefore;

    EXPECT_TRUE(f.view.errors.empty());
    ASSERT_EQ(f.view.lines.size(), 2u) << "the records on both sides of the long line are read";
    EXPECT_EQ(f.view.lines[1].to, QPointF(2, 800));
    EXPECT_FALSE(f.view.lastCaption(QStringLiteral("Label8")).isEmpty());
    // The limit is about a tenth of the long line, so a reader that gathered the whole line in
    // memory before judging it would break it.
    EXPECT_LT(memoryGrowth, 100 * 1024) << "kB";
    EXPECT_LT(longestWait, 1000) << "ms the event loop waited for the pass";
}

namespace {

// Every name the stepping gives from the first, as the pass shows them.
std::vector<QString> steppedFileLines(DateMode mode, const QString& today, const DateBoxes& boxes)
{
    // The expected names come from the stepping functions alone, with no look at the disk.
    // Comparing them with the view shows that listing the folder neither drops, adds nor reorders
    // a name. The loop ends when no next name is given.
    std::vector<QString> lines;
    for (std::optional<QString> name = firstFileName(mode, today, boxes); name;
         name = nextFileName(mode, *name, today, boxes.to))
        lines.push_back(QStringLiteral("File = ") + *name);
    return lines;
}

} // namespace

// The folder is listed rather than asked name by name; the names shown, their order and
// the logs read are those of asking the disk for every name, logs that appear during the
// pass included.
TEST(RecallPass, ALongRangeWithFewLogsShowsEveryNameAndReadsEveryLogThere)
{
    Fixture f;
    f.clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    f.view.mode = DateMode::Since;
    f.view.boxes.since = QStringLiteral("01-01-1990");
    f.pass.setSliceMilliseconds(0); // the folder looked at again between any two steps
    f.write("Mains02-30-2000.txt", steadyLog(1, rawFor(100), {10})); // a name the stepping gives, no real day
    f.write("Mains06-15-2010.txt", steadyLog(2, rawFor(200), {20}));
    // Written once the pass has drawn its first line: a day the read-ahead has already
    // stepped past, one far ahead, and today's.
    f.view.onDraw = [&] {
        // This is called again for the later lines; the test on the size keeps the logs from being
        // written more than once.
        if (f.view.lines.size() != 1)
            return;
        f.write("Mains03-05-2000.txt", steadyLog(3, rawFor(300), {30}));
        f.write("Mains01-05-2020.txt", steadyLog(4, rawFor(400), {40}));
        f.write("Mains03-10-2026.txt", steadyLog(5, rawFor(500), {50}));
    };
    f.run();
    EXPECT_EQ(f.view.fileLines(), steppedFileLines(DateMode::Since, QStringLiteral("03-10-2026"), f.view.boxes));
    // Each log holds one record at a minute of its own, so x tells which file was read. The order
    // 10, 30, 20, 40, 50 is that of the dates, with 03-05-2000 ahead of 06-15-2010 although it was
    // written later.
    std::vector<double> drawnAt;
    for (const auto& l : f.view.lines)
        drawnAt.push_back(l.to.x());
    EXPECT_EQ(drawnAt, (std::vector<double>{10, 30, 20, 40, 50}));
    EXPECT_TRUE(f.view.errors.empty());
}

TEST(RecallPass, OddNamesOfATypedDateAreAnsweredFromTheListingAsFromTheDisk)
{
    Fixture f;
    f.clock.set(QDateTime(QDate(3, 6, 1), QTime(9, 0)));
    f.view.mode = DateMode::FromTo;
    f.view.boxes.from = QStringLiteral("1-1-2000"); // read back as month 1, day 20, year 0
    f.view.boxes.to = QStringLiteral("12-31-9999");
    // The first name is the typed text as it stands, without padding. Later names have two digits
    // for month and day and a bare year, as in Mains01-25-0.txt.
    f.write("Mains1-1-2000.txt", steadyLog(1, rawFor(100), {10}));
    f.write("Mains01-25-0.txt", steadyLog(2, rawFor(200), {20}));
    f.write("Mains05-05-2.txt", steadyLog(3, rawFor(300), {30}));
    f.write("Mains05-05-0002.txt", steadyLog(4, rawFor(400), {40})); // not a name of this stepping
    f.run();
    const auto expected = steppedFileLines(DateMode::FromTo, dateText(f.clock.now()), f.view.boxes);
    EXPECT_EQ(f.view.fileLines(), expected);
    // Guards the comparison above, which two short lists would also pass.
    EXPECT_GT(expected.size(), 1000u);
    std::vector<double> drawnAt;
    for (const auto& l : f.view.lines)
        drawnAt.push_back(l.to.x());
    // The missing 40 shows that logs are matched by their exact name. Matching by date would take
    // Mains05-05-0002.txt for the same day as Mains05-05-2.txt and draw both.
    EXPECT_EQ(drawnAt, (std::vector<double>{10, 20, 30}));
}
