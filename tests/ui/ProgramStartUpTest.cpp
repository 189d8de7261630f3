// Start-up of the whole program in a working folder: the first-run marker and welcome, the
// settings file as it is found, recovered and rewritten, and the state both windows are left in.
#include "support/ProgramHarness.h"
#include "support/TestFolder.h"

#include "core/MeasurementModel.h"
#include "ui/TraceBox.h"

#include <QDir>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>

using namespace corvane;
using namespace corvane::test;

namespace {

// Starts the whole program in a prepared folder and compares what it leaves behind: files, saves,
// reports, captions and module state. storedFile builds settings files from the default values and
// these labels, and serves both as input and as expected output. Files have to be in the folder
// before startUp, because that call reads, repairs and rewrites them. The table of stored values
// runs each entry through the same start and then its own check; the last tests take away the
// place to write to and expect the defaults with a single report.
const QStringList kLabels = {"Baudrate", "Comport val + 1", "Bias", "Volts RMS", "kW Hr cost", "Currency unit",
                             "Multiply value", "Display date setting", "Display date setting",
                             "Display date setting", "Display date setting"};

// The values of a fresh file, line by line; "\xA3" is the pound sign in the Western code page.
const std::vector<QByteArray> kDefaultValues = {"2400", "1", "-410", "240", "1", "\xA3", "1",
                                                "11-22-2007", "12-02-2007", "12-01-2007", "12-01-2007"};

// A settings file with some values replaced: {line, value}; lineCount cuts it short.
QByteArray storedFile(const std::vector<std::pair<int, QByteArray>>& replaced = {}, int lineCount = 11)
{
    // Works on a copy, so that the defaults stay as they are for the next call. The line numbers
    // given count from 1: {4, "230"} changes the voltage.
    std::vector<QByteArray> values = kDefaultValues;
    for (const auto& [line, value] : replaced)
        values[std::size_t(line - 1)] = value;
    QByteArray file;
    // Every line is value, tab, label and CR LF, such as 2400, a tab and Baudrate. A replacement
    // for a line past lineCount has no effect, because that line is not written.
    for (int i = 0; i < lineCount; ++i)
        file += values[std::size_t(i)] + '\t' + kLabels[i].toLatin1() + "\r\n";
    return file;
}

// Top of the scale first, so entry 0 belongs to valt(1). The blank at the end is part of the
// captions the program writes; the captions of the window's design have none, which lets a test
// tell the two apart.
const QStringList kAdcCaptions = {"1100 ", "1000 ", "900 ", "800 ", "700 ", "600 ",
                                  "500 ",  "400 ",  "300 ", "200 ", "100 ", "0 "};
// Not straight proportions of 1650: the figures are 110 times a current cut to tenths. For 1000
// the current is 15 times 1000/1100, or 13.636, cut to 13.6, and 13.6 times 110 is 1496 rather
// than 1500.
const QStringList kWattsAt110 = {"1650 ", "1496 ", "1342 ", "1199 ", "1045 ", "891 ",
                                 "748 ",  "594 ",  "440 ",  "297 ",  "143 ",  "0 "};

QStringList mainScale(ProgramRun& run)
{
    QStringList captions;
    for (int i = 1; i <= 12; ++i)
        captions << run.mainCaption(QStringLiteral("valt(%1)").arg(i));
    return captions;
}

// Both windows name their scale labels alike, so only the caption call differs from mainScale.
QStringList recallScale(ProgramRun& run)
{
    QStringList captions;
    for (int i = 1; i <= 12; ++i)
        captions << run.recallCaption(QStringLiteral("valt(%1)").arg(i));
    return captions;
}

// A control that is not found gives null and counts as not checked, so the expectation fails
// instead of the test crashing.
bool checked(QRadioButton* button) { return button && button->isChecked(); }

} // namespace

// ---------------------------------------------------------------- first run and welcome

TEST(ProgramStartUpTest, FirstStartWritesMarkerAndDefaultsTwiceAndWelcomesOnce)
{
    TestFolder folder;
    ProgramRun run;
    QStringList biasWhileSaving;
    // Set before startUp, since both saves happen inside it. It notes the bias caption at each
    // save, which shows that the window already has its values when the file is written.
    run.whileSaving = [&](const SettingsValues&) { biasWhileSaving << run.mainCaption("BiasVal"); };
    ASSERT_TRUE(run.startUp());

    EXPECT_EQ(folder.read("CorvaneClear.txt"), QByteArray("Corvane first loaded 12-18-2007 14:05:33\r\n"));
    EXPECT_EQ(biasWhileSaving, (QStringList{"Bias -410", "Bias -410"}));
    EXPECT_EQ(folder.read("CorvaneSettings.txt"), storedFile());

    // Once by the recovery for the missing file, once more by the choice of "Com 1", which
    // is not the button the window is designed with.
    ASSERT_EQ(run.written.size(), 2u);
    EXPECT_EQ(run.written[0], storedFile());
    EXPECT_EQ(run.written[1], storedFile());
    EXPECT_TRUE(checked(run.mainControl<QRadioButton>("PortUsed(0)")));

    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].icon, QMessageBox::Information);
    // The welcome must not come up ahead of the main window, which its text speaks about.
    EXPECT_TRUE(run.boxes[0].mainWindowVisible);
    EXPECT_EQ(run.boxes[0].text,
              QStringLiteral("WELCOME!\n\n"
                             "Orbel Corvane has now been loaded and it detects that this is the first time that you "
                             "have run it on this computer.\n\n"
                             "If you cannot see all the Corvane screen, your display may be set to 640 x 480 pixels. "
                             "For optimum viewing, set it to 800 x 600 pixels through the PC's My Computer/Control "
                             "Panel/Display/Settings option.\n\n"
                             "For all other information read the Orbel Corvane text published in Orbel xxx 2008. "
                             "This message will not be shown again."));
    // The beep comes just before the box, after both settings writes; nothing is reported.
    EXPECT_EQ(run.events, (std::vector<std::string>{"save", "save", "beep", "box"}));
    EXPECT_EQ(run.module().FirstLoadFlag, 0);
}

TEST(ProgramStartUpTest, LaterStartsShowNoWelcome)
{
    // The folder stays outside the inner block: the first program is gone before the second
    // starts, while its files remain.
    TestFolder folder;
    {
        ProgramRun first;
        ASSERT_TRUE(first.startUp());
        ASSERT_EQ(first.boxes.size(), 1u);
    }
    // Read between the two starts, so the comparison below shows what the second one did to it.
    const QByteArray marker = folder.read("CorvaneClear.txt");
    ProgramRun second;
    ASSERT_TRUE(second.startUp());
    EXPECT_TRUE(second.boxes.empty());
    EXPECT_EQ(second.count("beep"), 0);
    EXPECT_EQ(folder.read("CorvaneClear.txt"), marker) << "the marker is never rewritten";
    // The stored port 1 still selects "Com 1" over the design's "Com 2", which saves.
    EXPECT_EQ(second.count("save"), 1);
    EXPECT_EQ(folder.read("CorvaneSettings.txt"), storedFile());
}

TEST(ProgramStartUpTest, EmptyMarkerSuppressesWelcome)
{
    TestFolder folder;
    // Only the existence of the marker counts, not what is in it; the program does not fill an
    // empty one either.
    folder.write("CorvaneClear.txt", QByteArray());
    ProgramRun run;
    ASSERT_TRUE(run.startUp());
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(run.count("beep"), 0);
    EXPECT_EQ(folder.read("CorvaneClear.txt"), QByteArray());
}

// ---------------------------------------------------------------- state after start-up

TEST(ProgramStartUpTest, WindowsAndStateAfterStartUp)
{
    TestFolder folder;
    folder.write("CorvaneClear.txt", "x\r\n");
    ProgramRun run;
    // Tables dirtied beforehand show that start-up itself resets them.
    run.module().Live.PrevTotal.fill(7);
    run.module().Live.TraceLastY.fill(5);
    ASSERT_TRUE(run.startUp());
    CorvaneModule& m = run.module();

    for (int unit = 1; unit <= 15; ++unit) {
        const auto* bar = run.mainControl<QProgressBar>(QStringLiteral("ProgressBar1(%1)").arg(unit));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->maximum(), 1100) << unit;
    }
    // The tables do not share one reset value: TraceLastY goes back to -1 and the others to 0, so
    // clearing everything to zero would not be enough.
    for (int i = 0; i < kTableSize; ++i) {
        EXPECT_EQ(m.Live.PrevTotal[i], 0) << i;
        EXPECT_EQ(m.Live.PrevSamples[i], 0) << i;
        EXPECT_EQ(m.Live.TraceLastX[i], 0) << i;
        EXPECT_EQ(m.Live.TraceLastY[i], -1) << i;
    }
    EXPECT_EQ(m.StopFlag, 0);
    EXPECT_EQ(m.MinuteOfDay, 0);
    EXPECT_EQ(m.BaudRate, 2400);
    EXPECT_EQ(m.ComPort, 1);
    // A context that start-up leaves set, not the sign of an error: the marker is in place here,
    // so no welcome was shown.
    EXPECT_EQ(m.ErrorContext, QStringLiteral("Problem at Welcome Message!"));
    EXPECT_EQ(m.DayNames, (std::array<QString, 7>{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
    EXPECT_EQ(m.UnitColours, swatchColours());
    EXPECT_EQ(run.mainCaption("BiasVal"), QStringLiteral("Bias -410"));
    EXPECT_EQ(run.mainCaption("Multiplier"), QStringLiteral("Mult x 1"));

    // Legend: 0..15 over the bars' column, 1..15 on the unit lines, in the units' colours.
    for (int i = 0; i <= 31; ++i) {
        // Labels 0 to 15 and 17 to 31 are legends; the unit lines begin with unit 1, at index 17,
        // so 16 is passed over.
        if (i == 16)
            continue;
        const QLabel* legend = run.mainControl<QLabel>(QStringLiteral("Label1(%1)").arg(i));
        ASSERT_NE(legend, nullptr);
        // Masking folds both groups onto the unit number: label 25 shows 9, as 25 is 16 plus 9.
        // The colour repeats every eight, so the same label takes colour 1.
        EXPECT_EQ(legend->text(), QString::number(i & 15)) << i;
        EXPECT_EQ(legend->palette().color(QPalette::WindowText), m.UnitColours[std::size_t(i & 7)]) << i;
        EXPECT_TRUE(legend->alignment() & Qt::AlignLeft) << i;
    }
    // Two fixed examples beside the computed ones, so that a mistake in the masks of the loop
    // would not go unnoticed.
    EXPECT_EQ(run.mainControl<QLabel>("Label1(8)")->palette().color(QPalette::WindowText), m.UnitColours[0]);
    EXPECT_EQ(run.mainControl<QLabel>("Label1(25)")->palette().color(QPalette::WindowText), m.UnitColours[1]);

    EXPECT_EQ(mainScale(run), kAdcCaptions);
    for (int i = 1; i <= 12; ++i)
        EXPECT_TRUE(run.mainControl<QLabel>(QStringLiteral("valt(%1)").arg(i))->alignment() & Qt::AlignRight) << i;
    EXPECT_EQ(run.mainCaption("Label16"), QStringLiteral("ADC"));

    // The zero line and the 24 hour ticks, nothing else.
    const TraceBox* box = run.main().traceBox();
    // One zero line and 24 ticks make 25.
    EXPECT_EQ(box->linesSinceClear(), 25);
    const QPoint zero = box->toPixel(QPointF(720, 1100)).toPoint();
    // The zero line lies on the lower edge of the scale, at 1100, and may map to a row just below
    // the image; the clamp keeps the probe on the last row. The point 720 is noon, the middle of
    // the day.
    EXPECT_EQ(box->drawing().pixelColor(zero.x(), std::min(zero.y(), box->drawing().height() - 1)), QColor(Qt::white));

    auto* list = run.recallControl<QListWidget>("List1");
    ASSERT_NE(list, nullptr);
    // "All Units" and the units 1 to 15, so the index of an item is its unit number.
    ASSERT_EQ(list->count(), 16);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("All Units"));
    EXPECT_EQ(list->item(7)->text(), QStringLiteral("Unit  7"));
    EXPECT_EQ(list->item(15)->text(), QStringLiteral("Unit  15"));
    EXPECT_FALSE(run.recall().isVisible());
}

// ---------------------------------------------------------------- stored values

namespace {

// One settings file and the check to run once the program has started with it; the check gets the
// running program and may save again.
struct StoredCase {
    const char* name;
    QByteArray file;
    std::function<void(ProgramRun&)> check;
};

// GoogleTest prints a parameter through this function when a case fails, so the message has the
// name instead of raw bytes. It must stay in the namespace of StoredCase to be found.
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class StoredValueTest : public ::testing::TestWithParam<StoredCase> {};

std::vector<StoredCase> storedCases()
{
    return {
        {"baud 9600 is read and replaced by 2400", storedFile({{1, "9600"}}),
         [](ProgramRun& run) {
             EXPECT_EQ(run.module().BaudRate, 2400);
             run.program.SaveSettings();
             EXPECT_EQ(lineOf(fileBytes("CorvaneSettings.txt"), 1), QByteArray("2400\tBaudrate"));
         }},
        {"230 V selects 110 V in both windows", storedFile({{4, "230"}}),
         [](ProgramRun& run) {
             // A stored 230 does not go to the nearer 240; it ends up as 110.
             EXPECT_EQ(run.module().VoltsRms, 110);
             EXPECT_TRUE(checked(run.recallControl<QRadioButton>("Option3(1)")));
             EXPECT_TRUE(checked(run.mainControl<QRadioButton>("Option3(1)")));
             // The selections saved on their own: no further save is needed.
             EXPECT_EQ(lineOf(fileBytes("CorvaneSettings.txt"), 4), QByteArray("110\tVolts RMS"));
             // The voltage changes the scale of the recall window only; the main window stays on
             // ADC figures.
             EXPECT_EQ(mainScale(run), kAdcCaptions);
             EXPECT_EQ(recallScale(run), kWattsAt110);
             EXPECT_EQ(run.mainCaption("Label16"), QStringLiteral("ADC"));
         }},
        {"240 V exactly runs no voltage selection", storedFile({{3, "-400"}}),
         [](ProgramRun& run) {
             EXPECT_EQ(run.module().VoltsRms, 240);
             EXPECT_TRUE(checked(run.recallControl<QRadioButton>("Option3(0)")));
             // No blank at the end: this caption was not written by the program, so the voltage
             // choice did not run.
             EXPECT_EQ(recallScale(run)[0], QStringLiteral("1100")) << "the design captions stay";
             EXPECT_EQ(run.module().BiasValue, -400);
             EXPECT_EQ(run.mainCaption("BiasVal"), QStringLiteral("Bias -400"));
         }},
        {"multiplier 1.23789 shows cut and keeps its digits", storedFile({{7, "1.23789"}}),
         [](ProgramRun& run) {
             // Cut after two places; rounding would show 1.24. Only the caption loses digits, the
             // value in force and the saved line keep them.
             EXPECT_EQ(run.mainCaption("Multiplier"), QStringLiteral("Mult x 1.23"));
             EXPECT_EQ(run.module().MultiplyValue, 1.23789);
             run.program.SaveSettings();
             EXPECT_EQ(lineOf(fileBytes("CorvaneSettings.txt"), 7), QByteArray("1.23789\tMultiply value"));
         }},
        {"port 2.5 rounds to the even 2", storedFile({{2, "2.5"}}),
         [](ProgramRun& run) {
             EXPECT_EQ(run.module().ComPort, 2);
             // The buttons count from 0 and the ports from 1, so port 2 is PortUsed(1).
             EXPECT_TRUE(checked(run.mainControl<QRadioButton>("PortUsed(1)")));
             EXPECT_EQ(run.count("save"), 0) << "Com 2 is already selected: nothing runs";
         }},
        {"port 1.5 rounds to the even 2", storedFile({{2, "1.5"}}),
         [](ProgramRun& run) {
             // Together with 2.5 this settles the rule: rounding halves up would give 3 and 2,
             // rounding them down 2 and 1; only rounding to even gives 2 for both.
             EXPECT_EQ(run.module().ComPort, 2);
             EXPECT_TRUE(checked(run.mainControl<QRadioButton>("PortUsed(1)")));
         }},
        {"currency EUR comes back as E", storedFile({{6, "EUR"}}),
         [](ProgramRun& run) { EXPECT_EQ(run.recall().currencyText(), QStringLiteral("E")); }},
        {"a short date comes back as typed", storedFile({{8, "1-2-2008"}}),
         [](ProgramRun& run) {
             EXPECT_EQ(run.recall().dateText(0), QStringLiteral("1-2-2008"));
             // The neighbouring date is untouched, so each date was read from its own line.
             EXPECT_EQ(run.recall().dateText(1), QStringLiteral("12-02-2007"));
         }},
        {"a comma in the cost shifts no later value", storedFile({{5, "1,5"}, {7, "2"}}),
         [](ProgramRun& run) {
             // The cost ends at the comma, and the rest of "1,5" is dropped. Were it taken as a
             // value of its own, the currency would be 5 and all later values would move by one.
             EXPECT_EQ(run.recall().costText(), QStringLiteral("1"));
             EXPECT_EQ(run.recall().currencyText(), QString(QChar(0xA3)));
             EXPECT_EQ(run.module().MultiplyValue, 2);
             EXPECT_EQ(run.recall().dateText(3), QStringLiteral("12-01-2007"));
         }},
        {"a cost of 12.50p comes back as 12.5", storedFile({{5, "12.50p"}}),
         [](ProgramRun& run) { EXPECT_EQ(run.recall().costText(), QStringLiteral("12.5")); }},
        {"extra lines vanish at the next save", storedFile({{3, "-300"}}) + "junk\r\n12\tmore\r\n",
         [](ProgramRun& run) {
             run.program.SaveSettings();
             // The save writes its eleven lines afresh, so nothing after them survives, while the
             // changed bias does.
             EXPECT_EQ(fileBytes("CorvaneSettings.txt"), storedFile({{3, "-300"}}));
         }},
        {"a short file keeps the values in force and is made whole",
         storedFile({{2, "2"}, {3, "-300"}}, 3),
         [](ProgramRun& run) {
             EXPECT_EQ(run.module().BiasValue, -300);
             EXPECT_EQ(run.module().VoltsRms, 240);
             EXPECT_EQ(run.module().MultiplyValue, 1);
             EXPECT_EQ(run.recall().dateText(2), QStringLiteral("12-01-2007"));
             // Stored port 2 runs no port choice; the file is rewritten because it was short.
             EXPECT_EQ(run.count("save"), 1);
             EXPECT_EQ(fileBytes("CorvaneSettings.txt"), storedFile({{2, "2"}, {3, "-300"}}));
         }},
    };
}

} // namespace

// Both files are written before the program is made and started. No stored value in the table,
// however odd, may cause a report.
TEST_P(StoredValueTest, ReadThroughStartUp)
{
    TestFolder folder;
    folder.write("CorvaneClear.txt", "x\r\n");
    folder.write("CorvaneSettings.txt", GetParam().file);
    ProgramRun run;
    ASSERT_TRUE(run.startUp());
    EXPECT_EQ(run.reportCount, 0);
    GetParam().check(run);
}

// A new entry in storedCases is enough to add a test. The tests are numbered by position, so an
// entry put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, StoredValueTest, ::testing::ValuesIn(storedCases()));

TEST(ProgramStartUpTest, BothSaveButtonsWriteTheSameWholeFile)
{
    TestFolder folder;
    folder.write("CorvaneClear.txt", "x\r\n");
    ProgramRun run;
    ASSERT_TRUE(run.startUp());
    run.clickMain("Recall");
    run.setRecallText("KwHrCost", "12.5");
    run.setRecallText("Currency", "E");
    run.setRecallText("Text1(1)", "01-05-2008");
    run.setRecallText("Text1(3)", "12-24-2007");

    const QByteArray expected = storedFile({{5, "12.5"}, {6, "E"}, {9, "01-05-2008"}, {11, "12-24-2007"}});
    run.clickRecall("SaveDates");
    EXPECT_EQ(folder.read("CorvaneSettings.txt"), expected);
    // Without this, the file left by the first button would satisfy the second check even if the
    // other button wrote nothing.
    QFile::remove("CorvaneSettings.txt");
    run.clickRecall("Command1");
    EXPECT_EQ(folder.read("CorvaneSettings.txt"), expected);
}

// ---------------------------------------------------------------- a folder that cannot be written

namespace {

// What must hold when nothing could be read or written: the default values are in force, shown in
// the window, and the main window is ready to start.
void expectSaneStart(ProgramRun& run)
{
    const CorvaneModule& m = run.module();
    EXPECT_EQ(m.BaudRate, 2400);
    EXPECT_EQ(m.ComPort, 1);
    EXPECT_EQ(m.BiasValue, -410);
    EXPECT_EQ(m.VoltsRms, 240);
    EXPECT_EQ(m.MultiplyValue, 1);
    EXPECT_EQ(run.mainCaption("BiasVal"), QStringLiteral("Bias -410"));
    EXPECT_EQ(run.mainCaption("Multiplier"), QStringLiteral("Mult x 1"));
    EXPECT_EQ(mainScale(run), kAdcCaptions);
    EXPECT_EQ(m.DayNames[0], QStringLiteral("Sun")) << "start-up ran to its end";
    EXPECT_TRUE(run.mainShows("StartIt"));
}

} // namespace

TEST(ProgramStartUpTest, SettingsFileThatCannotBeWrittenIsSaidOnce)
{
    TestFolder folder;
    folder.write("CorvaneClear.txt", "x\r\n");
    // A folder under the name of the settings file can be neither read nor written as a file,
    // while the rest of the working folder stays usable.
    ASSERT_TRUE(QDir(folder.path()).mkdir("CorvaneSettings.txt"));
    ProgramRun run;
    ASSERT_TRUE(run.startUp());
    expectSaneStart(run);
    EXPECT_GE(run.count("save"), 2) << "the recovery and the port choice both tried";
    // Several saves failed during start-up, yet there is one report; the failures are not told one
    // by one.
    EXPECT_EQ(run.reportCount, 1);
    const auto shown = run.shownReport();
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(shown->description.contains("CorvaneSettings.txt")) << shown->description.toStdString();

    // After start-up every save that fails is the user's to hear of.
    run.clickMain("PortUsed(1)");
    // The choice takes effect although it could not be saved. Com 1 was selected until now, so the
    // click is a real change and tries a save.
    EXPECT_EQ(run.module().ComPort, 2);
    EXPECT_EQ(run.reportCount, 2);
}

TEST(ProgramStartUpTest, VanishedWorkingFolderStartsAndSaysOnce)
{
    TestFolder folder;
    // rmdir removes only an empty folder, so nothing may be written into it first; that is why
    // this test, unlike its neighbours, puts no marker there.
    ASSERT_TRUE(QDir().rmdir(folder.path()));
    ProgramRun run;
    ASSERT_TRUE(run.startUp());
    expectSaneStart(run);
    // A first run all the same: the marker could not be made, so the welcome is shown.
    EXPECT_EQ(run.boxes.size(), 1u);
    // Neither the marker nor the settings could be written, and still the user gets a single
    // report beside the welcome.
    EXPECT_EQ(run.reportCount, 1);
    const auto shown = run.shownReport();
    ASSERT_TRUE(shown.has_value());
    EXPECT_FALSE(shown->description.isEmpty());
}
