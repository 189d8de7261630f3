// Recall through the windows of a started program: the Recall command, the date modes over
// logs written into the working folder, the unit filter, both trace modes, the costs, and
// a long pass that leaves both windows usable.
#include "support/ProgramHarness.h"
#include "support/HostileFiles.h"
#include "support/TestFolder.h"

#include "recall/RecallPass.h"
#include "ui/RecallExport.h"
#include "ui/TraceBox.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>

using namespace corvane;
using namespace corvane::test;

namespace {

// Drives the recall of daily logs the way a user does: a test writes logs into the folder, opens
// the Recall window, sets its fields and buttons, runs a pass, then reads captions, tooltips and
// the drawn trace. The fixture owns the folder and a started program, and its helpers turn these
// steps into single calls. Records become log text in writeLog, and pass holds the test until the
// recall has ended, so what follows reads finished results. Opening the window resets legends and
// the "All Units" tick, so unit choices belong after openRecall. The last two tests also click
// Start themselves, because they act while a pass is running.
struct Record {
    const char* time; // hh:mm:ss
    // The tests let total and samples grow together through a file, for example 96000 over 100,
    // then 192000 over 200. Both the quotient of a record and the quotient of its growth over the
    // record before are then 960, so the whole trace stays at one height.
    qint64 total;
    qint64 samples;
    int unit;
};

// A first record of a unit in a file with this raw average shows at 550 with the default
// bias of -410 and multiplier 1; 1510 shows at 1100.
constexpr qint64 kAverageFor550 = 960;
constexpr qint64 kAverageFor1100 = 1510;

class ProgramRecallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The marker of an earlier run has to exist before start-up; without it the program would
        // greet a first run with its welcome box.
        folder.write("CorvaneClear.txt", "x\r\n");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test works on a
        // program that did not start.
        ASSERT_TRUE(run.startUp());
    }

    // A daily log of the date (mm-dd-yyyy), as the acquisition routine writes them.
    void writeLog(const QString& date, const std::vector<Record>& records)
    {
        QByteArray bytes;
        for (const Record& r : records)
            bytes += date.toLatin1() + '\\' + r.time + '\\' + QByteArray::number(r.total) + '\\'
                + QByteArray::number(r.samples) + '\\' + QByteArray::number(r.unit) + "\\\r\n";
        folder.write(QStringLiteral("Mains%1.txt").arg(date), bytes);
    }

    // One record at 06:00 showing at 550: 10.8 kW/Hr at 240 V.
    void writeSixOClockLog(const QString& date, int unit) { writeLog(date, {{"06:00:00", kAverageFor550 * 1000, 1000, unit}}); }

    void openRecall()
    {
        // The window is opened through the main window's own button, because that command is also
        // what resets the stop flag, the file line, the legends and the ticks.
        run.clickMain("Recall");
        ASSERT_TRUE(run.recall().isVisible());
    }

    void pass()
    {
        // The pass is already running when this click returns, so the wait below cannot mistake
        // "not yet started" for "ended". It also returns normally for a pass that found no file or
        // failed; the caller checks the outcome.
        run.clickRecall("StartIt");
        ASSERT_TRUE(waitUntil([&] { return !run.program.recallPass().isRunning(); }, 20000)) << "the pass never ended";
    }

    // The unit lines' legends follow 16 places after the unit number: unit 1 is Label1(17), unit
    // 15 is Label1(31).
    QString legend(int unit) { return run.recallCaption(QStringLiteral("Label1(%1)").arg(16 + unit)); }

    // The units whose legend shows a cost.
    std::vector<int> costedUnits()
    {
        // A unit counts as costed when its legend is more than its bare number. A unit whose cost
        // comes to 0.00 keeps the bare number, so it is left out here even though it has records.
        std::vector<int> units;
        for (int unit = 1; unit <= 15; ++unit)
            if (legend(unit) != QString::number(unit))
                units.push_back(unit);
        return units;
    }

    QListWidget* list() { return run.recallControl<QListWidget>("List1"); }
    // Counts the lines since the box was last cleared, which gives the figure of the latest pass
    // alone: repeated passes in one test do not add up.
    int drawnLines() { return run.recall().traceBox()->linesSinceClear(); }

    // The member hides the free function of the same name, so the call has to be qualified;
    // unqualified, the lookup would stop at this two-argument member.
    bool drawnAt(QPointF user, const QColor& colour) { return corvane::test::drawnAt(run.recall().traceBox(), user, colour); }

    // Members are built in this order and destroyed in reverse, so the folder is there before the
    // program and outlives it.
    TestFolder folder;
    ProgramRun run;
};

} // namespace

// ---------------------------------------------------------------- the Recall command

TEST_F(ProgramRecallTest, RecallCommandShowsAndPreparesTheWindow)
{
    run.module().StopFlag = 1; // as a Stop of acquisition leaves it
    writeSixOClockLog("12-18-2007", 3);
    openRecall();
    EXPECT_EQ(run.module().StopFlag, 0);
    EXPECT_EQ(run.recallCaption("Label2"), QStringLiteral("File = Mains12-18-2007.txt"));
    EXPECT_EQ(run.module().ErrorContext, QStringLiteral("Mains12-18-2007.txt"));
    EXPECT_EQ(run.recallCaption("Label1(0)"), QStringLiteral("12-18-2007"));
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(list()->item(0)->checkState(), Qt::Checked);
    EXPECT_FALSE(list()->isVisible());
    EXPECT_TRUE(run.recallControl<QRadioButton>("Option1(0)")->isChecked());
    EXPECT_TRUE(run.recallControl<QCheckBox>("Continuous")->isChecked());
    for (int unit = 1; unit <= 16; ++unit) {
        // The loop goes on to 16, one more than the units that costedUnits looks at. The colours
        // repeat after eight: unit 9 has colour 1 and unit 16 has colour 0.
        EXPECT_EQ(legend(unit), QString::number(unit));
        EXPECT_EQ(run.recallControl<QLabel>(QStringLiteral("Label1(%1)").arg(16 + unit))->palette().color(QPalette::WindowText),
                  run.module().UnitColours[std::size_t(unit & 7)])
            << unit;
    }

    // The next Recall command prepares the window afresh: the costs of a pass give way
    // to the unit numbers, and "All Units" is ticked again.
    pass();
    // The default cost is 1 a unit of energy: 10.8 times 1 is 10.8 pence, cut to 0.10. The literal
    // is written in two pieces because the hex escape would otherwise take the digits after it as
    // its own.
    EXPECT_EQ(legend(3), QStringLiteral("3 \xA3" "0.10"));
    // Unticked on purpose, so that the tick found after reopening can only come from the Recall
    // command.
    list()->item(0)->setCheckState(Qt::Unchecked);
    run.clickRecall("ExitIt");
    openRecall();
    EXPECT_EQ(legend(3), QStringLiteral("3"));
    EXPECT_EQ(list()->item(0)->checkState(), Qt::Checked);
}

TEST_F(ProgramRecallTest, FileLineFollowsTheDateMode)
{
    openRecall();
    const char* expected[] = {"File = Mains12-18-2007.txt", "File = Mains11-22-2007.txt", "File = Mains12-01-2007.txt",
                              "File = Mains12-24-2007.txt"};
    // Typed before mode 3 is chosen, since the file line takes up the typed date when the mode is
    // clicked.
    run.setRecallText("Text1(3)", "12-24-2007");
    EXPECT_EQ(run.recallCaption("Label2"), QString::fromLatin1(expected[0])) << "typing changes nothing by itself";
    // Mode 0 is the one selected on opening, so it comes last: by then another mode is selected
    // and the click is a real change. It also leaves mode 3 to be chosen anew below.
    for (int mode : {1, 2, 3, 0}) {
        run.clickRecall(QStringLiteral("Option1(%1)").arg(mode));
        EXPECT_EQ(run.recallCaption("Label2"), QString::fromLatin1(expected[mode])) << mode;
    }
    run.setRecallText("Text1(3)", "3-9-2008");
    run.clickRecall("Option1(3)");
    // The date goes into the file name as typed; 3-9-2008 is not padded to 03-09-2008.
    EXPECT_EQ(run.recallCaption("Label2"), QStringLiteral("File = Mains3-9-2008.txt"));
}

// ---------------------------------------------------------------- date modes and missing files

TEST_F(ProgramRecallTest, EachDateModeReadsItsFiles)
{
    // Each day has a unit of its own, so the costed units tell exactly which files a pass has
    // read. The days between have no log, and the modes over several days step over them without a
    // report.
    writeSixOClockLog("11-22-2007", 3);
    writeSixOClockLog("11-25-2007", 4);
    writeSixOClockLog("12-01-2007", 2);
    writeSixOClockLog("12-02-2007", 5);
    writeSixOClockLog("12-03-2007", 6);
    writeSixOClockLog("12-18-2007", 1);
    writeSixOClockLog("12-19-2007", 7); // after today: no mode reaches it

    // One record is 10.8 at a cost of 12, so 129.6 pence, shown cut as 1.29. The total is cut only
    // after adding: four records make 518.4 pence, shown as 5.18, where four times the shown 1.29
    // would be 5.16. Modes 1 and 2 take in both end dates: 11-22 and 12-02, 12-01 and today.
    struct Case {
        int mode;
        std::vector<int> units;
        const char* total;
        const char* lastFileLine;
    } cases[] = {
        {0, {1}, "\xA3" "1.29", "File = Mains12-18-2007.txt"},
        {1, {2, 3, 4, 5}, "\xA3" "5.18", "File = Mains12-02-2007.txt"},
        {2, {1, 2, 5, 6}, "\xA3" "5.18", "File = Mains12-18-2007.txt"},
        {3, {2}, "\xA3" "1.29", "File = Mains12-01-2007.txt"},
    };
    openRecall();
    run.setRecallText("KwHrCost", "12");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        run.clickRecall(QStringLiteral("Option1(%1)").arg(c.mode));
        pass();
        EXPECT_EQ(costedUnits(), c.units);
        for (int unit : c.units)
            EXPECT_EQ(legend(unit), QString::number(unit) + QStringLiteral(" \xA3" "1.29"));
        EXPECT_EQ(run.recallCaption("Label8"), QString::fromLatin1(c.total));
        EXPECT_EQ(run.recallCaption("Label2"), QString::fromLatin1(c.lastFileLine));
        // Each file holds a single record, and in continuous mode that gives one line for each
        // file read.
        EXPECT_EQ(drawnLines(), int(c.units.size()));
    }
    EXPECT_EQ(run.reportCount, 0);
}

TEST_F(ProgramRecallTest, MissingFileInTheOneFileModes)
{
    // A log that neither pass may pick up: the first looks for today's file, the second for that
    // of 12-05.
    writeSixOClockLog("12-01-2007", 2);
    openRecall();
    pass(); // no log today
    run.setRecallText("Text1(3)", "12-05-2007");
    run.clickRecall("Option1(3)");
    // Round 0 looks at the window after today's empty pass and the click on mode 3, which has
    // already replaced the file line with the name for 12-05. Round 1 runs the pass in that mode,
    // and only then does the line say that no file was found.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1)
            pass();
        EXPECT_EQ(run.recallCaption("Label2"), round == 0 ? QStringLiteral("File = Mains12-05-2007.txt")
                                                          : QStringLiteral("No file found"));
        EXPECT_EQ(run.recallCaption("Label8"), QString());
        EXPECT_TRUE(costedUnits().empty());
        EXPECT_EQ(drawnLines(), 0);
    }
    EXPECT_EQ(run.reportCount, 0);
}

TEST_F(ProgramRecallTest, UnreadableLogIsReportedWithItsName)
{
    // A folder under the log's name exists but cannot be read as a file. That is the difference
    // from a missing log, which raises no report at all.
    ASSERT_TRUE(QDir(folder.path()).mkdir("Mains12-18-2007.txt"));
    openRecall();
    pass();
    EXPECT_EQ(run.reportCount, 1);
    const auto shown = run.shownReport();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->context, QStringLiteral("Mains12-18-2007.txt"));
    EXPECT_EQ(run.recallCaption("Label8"), QString()) << "no totals after a failure";
    // The report took the file's name as its context, and the module's own context is empty again
    // afterwards.
    EXPECT_TRUE(run.module().ErrorContext.isEmpty());
}

// ---------------------------------------------------------------- units and traces

TEST_F(ProgramRecallTest, UnitFilter)
{
    writeLog("12-18-2007", {{"06:00:00", kAverageFor550 * 1000, 1000, 2},
                            {"06:00:00", kAverageFor550 * 1000, 1000, 5},
                            {"06:00:00", kAverageFor550 * 1000, 1000, 7}});
    openRecall();
    run.clickRecall("Check1");
    ASSERT_TRUE(list()->isVisible());
    // Item 0 is "All Units" and item n is unit n. It has to be unticked for the choice of single
    // units to count, which the absence of unit 7 below proves.
    list()->item(0)->setCheckState(Qt::Unchecked);
    list()->item(2)->setCheckState(Qt::Checked);
    list()->item(5)->setCheckState(Qt::Checked);
    pass();
    EXPECT_EQ(costedUnits(), (std::vector<int>{2, 5}));
    EXPECT_EQ(drawnLines(), 2);

    list()->item(2)->setCheckState(Qt::Unchecked);
    list()->item(5)->setCheckState(Qt::Unchecked);
    pass();
    EXPECT_TRUE(costedUnits().empty());
    EXPECT_EQ(drawnLines(), 0);
    // The log was found and read but nothing in it was chosen, so the total is a zero amount; when
    // there is no log the total stays empty.
    EXPECT_EQ(run.recallCaption("Label8"), QStringLiteral("\xA3" "0.00"));

    run.clickRecall("Check1");
    EXPECT_FALSE(list()->isVisible());
    EXPECT_EQ(list()->item(0)->checkState(), Qt::Unchecked) << "hiding keeps the ticks";
}

TEST_F(ProgramRecallTest, ContinuousLinesAndOneMinuteStrokes)
{
    // Unit 1 at 550 at 10:00 and 10:01, then again at 10:30.
    writeLog("12-18-2007", {{"10:00:00", kAverageFor550 * 100, 100, 1},
                            {"10:01:00", kAverageFor550 * 200, 200, 1},
                            {"10:30:00", kAverageFor550 * 300, 300, 1}});
    openRecall();
    // Unit 1 takes colour 1; its lines are looked for by colour at points given as minute of the
    // day and height.
    const QColor colour = run.module().UnitColours[1];

    pass();
    EXPECT_EQ(drawnLines(), 3);
    EXPECT_TRUE(drawnAt(QPointF(300, 550), colour)) << "the first record is joined to the left edge";
    // Minute 615 is 10:15, halfway between the records of 10:01 and 10:30, so only a line joining
    // the two can colour it.
    EXPECT_TRUE(drawnAt(QPointF(615, 550), colour));

    run.clickRecall("Continuous");
    pass();
    EXPECT_EQ(drawnLines(), 3);
    EXPECT_FALSE(drawnAt(QPointF(300, 550), colour));
    // Without Continuous each record is a stroke over the minute before it: 10:00 is minute 600,
    // and its stroke is met at 599.5. The number of lines stays at three, only their reach
    // changes.
    EXPECT_TRUE(drawnAt(QPointF(599.5, 550), colour));
    EXPECT_FALSE(drawnAt(QPointF(615, 550), colour)) << "records far apart leave a gap";
    EXPECT_TRUE(drawnAt(QPointF(629.5, 550), colour));
}

// ---------------------------------------------------------------- costs

TEST_F(ProgramRecallTest, CostExamplesToTheCent)
{
    std::vector<Record> hour;
    // A Record keeps only a pointer to its time, so the texts have to outlive every copy of the
    // records. All of them are stored before the first pointer is taken, and the vector is not
    // changed after that.
    static std::vector<QByteArray> times;
    times.clear();
    for (int minute = 1; minute <= 60; ++minute)
        times.push_back(QByteArray(QTime(0, 0).addSecs(60 * minute).toString("hh:mm:ss").toLatin1()));
    for (int i = 0; i < 60; ++i)
        hour.push_back({times[std::size_t(i)].constData(), kAverageFor1100 * 100 * (i + 1), 100 * (i + 1), 4});

    // At 110 V the height 550 stands for 825 W instead of 1800 W: six hours give 4.95, times 12 is
    // 59.4 pence, shown as 0.59. The sixty records run from 00:01 to 01:00 at 3600 W, which is 3.6
    // for the hour, or 36 pence at a cost of 10.
    struct Case {
        const char* name;
        std::vector<Record> records;
        int unit;
        const char* voltage;
        const char* cost;
        const char* shown;
    } cases[] = {
        {"one record at 06:00 at 550", {{"06:00:00", kAverageFor550 * 1000, 1000, 3}}, 3, "Option3(0)", "12", "1.29"},
        {"the same at 110 V", {{"06:00:00", kAverageFor550 * 1000, 1000, 3}}, 3, "Option3(1)", "12", "0.59"},
        {"sixty minute records at 1100", hour, 4, "Option3(0)", "10", "0.36"},
        {"a cost of letters", hour, 4, "Option3(0)", "abc", "0.00"},
    };
    openRecall();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes the same day's file again, so a pass reads the records of its own case
        // only.
        writeLog("12-18-2007", c.records);
        run.clickRecall(c.voltage);
        run.setRecallText("KwHrCost", c.cost);
        pass();
        const QString amount = QStringLiteral("\xA3") + QString::fromLatin1(c.shown);
        EXPECT_EQ(run.recallCaption("Label8"), amount);
        // A zero amount appears in the total but not in the legend, which keeps the bare unit
        // number.
        EXPECT_EQ(legend(c.unit), QString(c.shown) == "0.00" ? QString::number(c.unit)
                                                              : QString::number(c.unit) + ' ' + amount);
    }
}

TEST_F(ProgramRecallTest, TheCostTooltipsSayWhatTheMoneyCounts)
{
    // Logging began at 20:33 and ran eight minutes.
    std::vector<QByteArray> times;
    // Nine records, 20:33 to 20:41, span eight minutes. The first has no record before it, so its
    // cost reaches back to midnight; the tooltip has to tell that apart from the logged stretch.
    for (int minute = 0; minute <= 8; ++minute)
        times.push_back(QTime(20, 33).addSecs(60 * minute).toString("hh:mm:ss").toLatin1());
    std::vector<Record> evening;
    for (std::size_t i = 0; i < times.size(); ++i)
        evening.push_back({times[i].constData(), kAverageFor550 * 100 * qint64(i + 1), 100 * qint64(i + 1), 3});
    writeLog("12-18-2007", evening);
    openRecall();
    EXPECT_EQ(run.recall().legendTip(3), QString());
    pass();
    // The tooltips may be set only after the pass has ended, so pass alone is not enough to wait
    // for.
    ASSERT_TRUE(waitUntil([&] { return !run.recall().totalTip().isEmpty(); })) << "no tooltip on the total";
    const QString unitTip = run.recall().legendTip(3);
    EXPECT_TRUE(unitTip.startsWith(QStringLiteral("Unit 3\nShown: ")));
    EXPECT_TRUE(unitTip.contains(QStringLiteral("counted from midnight"))) << unitTip.toStdString();
    EXPECT_TRUE(unitTip.contains(QStringLiteral("over 8 min"))) << unitTip.toStdString();
    EXPECT_TRUE(run.recall().totalTip().startsWith(QStringLiteral("All circuits\n")));
    EXPECT_TRUE(run.recall().totalTip().contains(run.recallCaption("Label8"))) << "the total's money is the window's";
    EXPECT_EQ(run.recall().legendTip(4), QString()) << "a unit without records keeps its tip";

    // A pass that finds nothing shows no totals, and no figures of the pass before.
    run.clickRecall("Option1(3)");
    run.setRecallText("Text1(3)", "12-19-2007");
    pass();
    // As the tips can come late, an immediate check for empty ones might be made too early; the
    // event loop gets time to deliver any first.
    runEventLoopFor(100);
    EXPECT_EQ(run.recall().legendTip(3), QString());
    EXPECT_EQ(run.recall().totalTip(), QString());
}

TEST_F(ProgramRecallTest, CostsTooLargeToWriteAsMoneyAreNotShownButSaidOnce)
{
    writeSixOClockLog("12-18-2007", 3);
    openRecall();
    const QString csv = QDir(folder.path()).filePath(QStringLiteral("costs.csv"));
    // No legend line, total or tooltip shows anything but money or words.
    const auto noNonNumbers = [&] {
        // The pattern matches inside words as well, so a tooltip text with a word such as
        // "information" would fail here.
        const QRegularExpression notANumber(QStringLiteral("inf|nan"), QRegularExpression::CaseInsensitiveOption);
        for (int unit = 1; unit <= 15; ++unit) {
            EXPECT_FALSE(legend(unit).contains(notANumber)) << legend(unit).toStdString();
            EXPECT_FALSE(run.recall().legendTip(unit).contains(notANumber)) << run.recall().legendTip(unit).toStdString();
        }
        EXPECT_FALSE(run.recallCaption("Label8").contains(notANumber));
        EXPECT_FALSE(run.recall().totalTip().contains(notANumber)) << run.recall().totalTip().toStdString();
    };
    // The cost of 10 to the 308th still fits a double, whose limit is about 1.8 times that; it is
    // 10.8 times this cost that goes past it. In the second case the cost is ordinary and the
    // energy is what overflows.
    const struct {
        const char* name;
        QString cost;
        double multiplier;
    } cases[] = {
        {"a cost of 10 to the 308th", QStringLiteral("1") + QString(308, QLatin1Char('0')), 1},
        {"a multiplier that makes the energy overflow", QStringLiteral("12"), -1e308},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int reportsBefore = run.reportCount;
        run.setRecallText("KwHrCost", c.cost);
        run.module().MultiplyValue = c.multiplier;
        pass();
        runEventLoopFor(100); // time for tooltips, were any to come
        // One report for the whole pass, although the legend, the total and the tooltips all
        // depend on the same figures.
        EXPECT_EQ(run.reportCount, reportsBefore + 1);
        const auto shown = run.shownReport();
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(shown->number, QStringLiteral("Error number 6"));
        EXPECT_EQ(shown->description, QStringLiteral("Costs too large to show"));
        EXPECT_TRUE(shown->explanation.startsWith(QStringLiteral("The cost of a kW/Hr "))) << shown->explanation.toStdString();
        EXPECT_TRUE(shown->cutOff.isEmpty()) << shown->cutOff.join(' ').toStdString();
        EXPECT_EQ(shown->context, QStringLiteral("Totals of the recall"));
        EXPECT_EQ(run.recallCaption("Label8"), QString()) << "no totals";
        EXPECT_TRUE(costedUnits().empty());
        noNonNumbers();
        // exportCsv returns the reason for a refusal and an empty string on success. A refused
        // export leaves no file behind.
        EXPECT_TRUE(run.program.recallExport().exportCsv(csv).contains(QStringLiteral("too large to write")));
        EXPECT_FALSE(QFileInfo::exists(csv));
    }

    // The same log at an ordinary cost and multiplier shows its money, tips and all.
    const int reportsBefore = run.reportCount;
    run.setRecallText("KwHrCost", "12");
    run.module().MultiplyValue = 1;
    pass();
    EXPECT_EQ(run.recallCaption("Label8"), QStringLiteral("\xA3" "1.29"));
    EXPECT_EQ(legend(3), QStringLiteral("3 \xA3" "1.29"));
    ASSERT_TRUE(waitUntil([&] { return !run.recall().totalTip().isEmpty(); })) << "no tooltip on the total";
    noNonNumbers();
    EXPECT_EQ(run.reportCount, reportsBefore);
    EXPECT_EQ(run.program.recallExport().exportCsv(csv), QString());
}

// ---------------------------------------------------------------- a long pass

TEST_F(ProgramRecallTest, LongPassLeavesBothWindowsResponsive)
{
    // Forty days of one record a minute for one unit, read in since mode.
    for (int day = 1; day <= 40; ++day) {
        // Day 1 is 11-01 and day 40 is 12-10, all before today, so since mode from 11-01 takes in
        // all forty files.
        const QDate date = QDate(2007, 11, 1).addDays(day - 1);
        QByteArray bytes;
        const QByteArray dateText = date.toString("MM-dd-yyyy").toLatin1();
        for (int minute = 1; minute < 1440; ++minute)
            bytes += dateText + '\\' + QTime(0, 0).addSecs(60 * minute).toString("hh:mm:ss").toLatin1() + '\\'
                + QByteArray::number(kAverageFor550 * 10 * minute) + '\\' + QByteArray::number(10 * minute) + "\\1\\\r\n";
        folder.write(QStringLiteral("Mains%1.txt").arg(QString::fromLatin1(dateText)), bytes);
    }
    openRecall();
    run.setRecallText("Text1(2)", "11-01-2007");
    run.clickRecall("Option1(2)");
    int finished = 0;
    QObject::connect(&run.program.recallPass(), &RecallPass::finished, [&] { ++finished; });

    // Undisturbed first, for the figures a pass gives.
    pass();
    const QString total = run.recallCaption("Label8");
    const int lines = drawnLines();
    // Minutes 1 to 1439 give 1439 records a day, 57560 lines in all. The exact count shows that no
    // record was dropped before it serves as the measure for the second pass.
    ASSERT_EQ(lines, 40 * 1439);
    ASSERT_FALSE(total.isEmpty());
    ASSERT_EQ(finished, 1);

    // Then with the user busy in both windows while it runs.
    bool timerRanDuringPass = false;
    bool clickRanDuringPass = false;
    bool acquisitionRanDuringPass = false;
    auto* check1 = run.recallControl<QCheckBox>("Check1");
    // Notes whether the pass was still running at the moment the click was handled; a pass that
    // blocked the event loop would leave this false.
    QObject::connect(check1, &QCheckBox::toggled, [&] { clickRanDuringPass = run.program.recallPass().isRunning(); });
    run.clickRecall("StartIt");
    ASSERT_TRUE(run.program.recallPass().isRunning());
    // The timer fires only once waitUntil runs the event loop, so everything in it happens in the
    // middle of the pass.
    QTimer::singleShot(0, [&] {
        timerRanDuringPass = run.program.recallPass().isRunning();
        run.clickRecall("StartIt"); // ignored while the pass runs
        run.clickRecall("SaveDates"); // the settings file has a handle of its own
        // Live acquisition started and stopped from the main window meanwhile.
        run.clickMain("StartIt");
        run.clickMain("StopIt");
        acquisitionRanDuringPass = run.program.recallPass().isRunning();
    });
    QMetaObject::invokeMethod(check1, "click", Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return !run.program.recallPass().isRunning(); }, 20000));

    EXPECT_TRUE(timerRanDuringPass);
    EXPECT_TRUE(clickRanDuringPass);
    EXPECT_TRUE(acquisitionRanDuringPass);
    EXPECT_EQ(finished, 2) << "the second Start did not start a pass of its own";
    EXPECT_EQ(run.recallCaption("Label8"), total);
    EXPECT_EQ(drawnLines(), lines);
    // The Stop of acquisition has set the shared flag while the recall was running, yet total and
    // line count are those of the undisturbed pass: the recall does not end on this flag.
    EXPECT_EQ(run.module().StopFlag, 1);
    EXPECT_EQ(run.ends, 0) << "the Stop of acquisition did not end the program";
    EXPECT_TRUE(waitUntil([&] { return !run.program.acquisition().isRunning(); }));
    EXPECT_EQ(lineOf(folder.read("CorvaneSettings.txt"), 10), QByteArray("11-01-2007\tDisplay date setting"));
    EXPECT_EQ(run.reportCount, 0);
}

TEST_F(ProgramRecallTest, DuringAPassOverAnEnormousLogTheCloseBoxAndQuitStillEndTheProgram)
{
    // Today's log a gigabyte of zeros with no line end (a hole, taking no disk).
    ASSERT_TRUE(makeSparseFile(QStringLiteral("Mains12-18-2007.txt"), qint64(1) << 30, QByteArray(), QByteArray("x")));
    openRecall();
    run.clickRecall("Option1(0)");

    const struct {
        const char* how;
        std::function<void()> end;
    } ways[] = {
        {"the recall window's close box", [&] { run.recall().close(); }},
        {"the main window's Quit", [&] { run.clickMain("Unload"); }},
    };
    for (const auto& way : ways) {
        run.ends = 0;
        // The first way closes this window, so it has to be shown again for the second.
        run.recall().show();
        // Start is ignored while a pass runs, which is why each round waits at its end for its own
        // pass.
        run.clickRecall("StartIt");
        ASSERT_TRUE(run.program.recallPass().isRunning());
        QElapsedTimer sinceAsked;
        QTimer::singleShot(50, [&] {
            // A failure here leaves only this lambda; the end is then never asked for, and the
            // wait for run.ends below fails as well.
            ASSERT_TRUE(run.program.recallPass().isRunning()) << "the pass is still reading";
            sinceAsked.start();
            way.end();
        });
        ASSERT_TRUE(waitUntil([&] { return run.ends > 0; }, 5000)) << way.how;
        // Timed from the request itself, not from Start, so the delay before the timer does not
        // count.
        EXPECT_LT(sinceAsked.elapsed(), 1000) << way.how;
        EXPECT_EQ(run.ends, 1) << way.how;
        // The test's program goes on where the real one has ended; let its pass finish (a
        // gigabyte, which on a loaded machine may take a while).
        ASSERT_TRUE(waitUntil([&] { return !run.program.recallPass().isRunning(); }, 120'000));
    }
}
