// Commands through the real windows of a started program: calibration, the scale, voltage
// and port selections across both windows, and the ways the program ends.
#include "support/ProgramHarness.h"
#include "support/TestFolder.h"

#include "core/NumberText.h"

#include <QRadioButton>

using namespace corvane;
using namespace corvane::test;

namespace {

// Clicks controls by name through `run` and compares the result with captions in one or both
// windows, values in run.module() and lines of CorvaneSettings.txt read back from the folder.
// SetUp starts a program in a fresh folder and empties run.events, so the "save" entries checked
// later come from a test's own clicks. The caption lists run from the highest scale text to the
// lowest, the order in which scale() collects them from a window.
const QStringList kAdc = {"1100 ", "1000 ", "900 ", "800 ", "700 ", "600 ", "500 ", "400 ", "300 ", "200 ", "100 ", "0 "};
// Each entry is the ADC text at the same place times 15 / 1100, cut, not rounded, to one decimal:
// 900 gives 12.27 and shows 12.2.
const QStringList kAmps = {"15 ", "13.6 ", "12.2 ", "10.9 ", "9.5 ", "8.1 ", "6.8 ", "5.4 ", "4 ", "2.7 ", "1.3 ", "0 "};
// Watts come from the cut amps, so the cut carries over: at ADC 900 it is 12.2 x 240 = 2928, where
// the uncut current would give 2945.
const QStringList kWatts240 = {"3600 ", "3264 ", "2928 ", "2616 ", "2280 ", "1944 ",
                               "1632 ", "1296 ", "960 ",  "648 ",  "312 ",  "0 "};
const QStringList kWatts110 = {"1650 ", "1496 ", "1342 ", "1199 ", "1045 ", "891 ",
                               "748 ",  "594 ",  "440 ",  "297 ",  "143 ",  "0 "};

class ProgramCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.write("CorvaneClear.txt", "x\r\n");
        // A failed assertion here also keeps the test body from running, so no test clicks in a
        // program that did not start.
        ASSERT_TRUE(run.startUp());
        run.events.clear();
    }

    QStringList scale(bool mainWindow)
    {
        QStringList captions;
        for (int i = 1; i <= 12; ++i) {
            const QString name = QStringLiteral("valt(%1)").arg(i);
            captions << (mainWindow ? run.mainCaption(name) : run.recallCaption(name));
        }
        return captions;
    }

    QByteArray storedLine(int n) { return lineOf(folder.read("CorvaneSettings.txt"), n); }

    // Declared before `run`, so the folder is destroyed after the program that reads and writes
    // its files.
    TestFolder folder;
    ProgramRun run;
};

} // namespace

// ---------------------------------------------------------------- calibration

TEST_F(ProgramCommandsTest, SetMultExamples)
{
    // The divisor is the raw average plus the bias: 600 - 410 = 190, or 0 - 410 = -410, which
    // turns the multiplier negative. Multiplier times divisor is 17.475 in both 240 V rows and 240
    // / 110 of that, 38.127, at 110 V. The caption shows another figure than the value in force
    // (0.13 beside 0.092), so both are checked.
    struct Case {
        const char* voltageButton;
        double lastRawAverage;
        const char* caption;
        double multiplier;
    } cases[] = {
        {"Option3(0)", 600, "Mult x 0.13", 0.0919736842105263},
        {"Option3(1)", 600, "Mult x 0.28", 0.2006698564593301},
        {"Option3(0)", 0, "Mult x -0.07", -0.0426219512195122},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        run.clickMain(c.voltageButton);
        run.module().BiasValue = -410;
        run.module().LastRawAverage = c.lastRawAverage;
        // The voltage click saves too; without this the single "save" expected below would be two.
        run.events.clear();
        run.clickMain("SetMult"); // W Ref holds its design text, 60
        EXPECT_EQ(run.mainCaption("Multiplier"), QString::fromLatin1(c.caption));
        EXPECT_NEAR(run.module().MultiplyValue, c.multiplier, 1e-15);
        EXPECT_EQ(run.module().RefWatts, 60);
        EXPECT_EQ(run.events, std::vector<std::string>{"save"});
        // The file keeps fifteen digits, which the next start cuts to two for its caption.
        const QByteArray stored = storedLine(7);
        EXPECT_TRUE(stored.endsWith("\tMultiply value")) << stored.toStdString();
        EXPECT_NEAR(leadingNumber(stored.constData(), std::size_t(stored.size())), c.multiplier, 1e-15);
    }
}

TEST_F(ProgramCommandsTest, SetZeroThenSetMultWithNothingToDivide)
{
    // Set Zero stores the negated average as the bias, so the same reading then gives 498 - 498 =
    // 0.
    run.module().LastRawAverage = 498;
    run.clickMain("SetZero");
    EXPECT_EQ(run.mainCaption("BiasVal"), QStringLiteral("-498")) << "no \"Bias \" prefix after Set Zero";
    EXPECT_EQ(run.module().BiasValue, -498);
    EXPECT_EQ(storedLine(3), QByteArray("-498\tBias"));

    // Right after Set Zero the biased reading is 0: the multiplier in force stays.
    run.events.clear();
    // Dividing by that 0 is skipped altogether: caption and value keep the 1 from the start, and
    // nothing is saved.
    run.clickMain("SetMult");
    EXPECT_EQ(run.mainCaption("Multiplier"), QStringLiteral("Mult x 1"));
    EXPECT_EQ(run.module().MultiplyValue, 1);
    EXPECT_TRUE(run.events.empty());
}

TEST_F(ProgramCommandsTest, TypedReferenceWattage)
{
    auto* ref = run.mainControl<QLineEdit>("RefText");
    ASSERT_NE(ref, nullptr);
    run.module().LastRawAverage = 600;
    // Leading blanks and the trailing letter are passed over, so 120 is read. Text without a
    // number counts as 0 watts, which makes the multiplier 0 instead of leaving the old one.
    ref->setText("  120W");
    run.clickMain("SetMult");
    EXPECT_EQ(run.module().RefWatts, 120);
    EXPECT_EQ(run.mainCaption("Multiplier"), QStringLiteral("Mult x 0.26"));
    ref->setText("abc");
    run.clickMain("SetMult");
    EXPECT_EQ(run.mainCaption("Multiplier"), QStringLiteral("Mult x 0"));
}

// ---------------------------------------------------------------- selections across windows

TEST_F(ProgramCommandsTest, MainVoltageWritesWattsIntoBothWindowsUnderTheScaleInForce)
{
    run.clickMain("Option3(1)");
    EXPECT_EQ(run.module().VoltsRms, 110);
    // The unit caption and the scale button still say ADC although the labels now hold watts: a
    // voltage click rewrites the labels but does not select the watts scale.
    EXPECT_EQ(run.mainCaption("Label16"), QStringLiteral("ADC"));
    EXPECT_EQ(scale(true), kWatts110);
    EXPECT_EQ(scale(false), kWatts110);
    EXPECT_TRUE(run.mainControl<QRadioButton>("Option2(0)")->isChecked());
    EXPECT_FALSE(run.recallControl<QRadioButton>("Option3(1)")->isChecked()) << "the recall buttons stay";
    EXPECT_EQ(run.events, std::vector<std::string>{"save"});
    EXPECT_EQ(storedLine(4), QByteArray("110\tVolts RMS"));
}

TEST_F(ProgramCommandsTest, MainScaleRewritesBothWindowsRecallScaleOnlyItsOwn)
{
    run.clickMain("Option2(1)");
    EXPECT_EQ(scale(true), kAmps);
    EXPECT_EQ(scale(false), kAmps);
    EXPECT_EQ(run.mainCaption("Label16"), QStringLiteral("Amps"));
    EXPECT_FALSE(run.recallControl<QRadioButton>("Option2(1)")->isChecked());

    run.clickMain("Option2(2)");
    EXPECT_EQ(scale(true), kWatts240);
    EXPECT_EQ(run.mainCaption("Label16"), QStringLiteral("Watts"));
    run.clickMain("Option2(0)");
    EXPECT_EQ(scale(true), kAdc);
    EXPECT_EQ(scale(false), kAdc);

    // The scale was last set to ADC in both windows, so amps in one and ADC in the other can only
    // come from the recall click.
    run.clickMain("Recall");
    run.clickRecall("Option2(1)");
    EXPECT_EQ(scale(false), kAmps);
    EXPECT_EQ(scale(true), kAdc);
    EXPECT_EQ(run.mainCaption("Label16"), QStringLiteral("ADC"));
    EXPECT_TRUE(run.events.empty()) << "scale choices are not stored";
}

TEST_F(ProgramCommandsTest, RecallVoltageLeavesTheMainWindowsButtons)
{
    run.clickMain("Option3(1)");
    run.clickMain("Recall");
    // The main click left the recall buttons alone, so 110 is picked here first and 240 after it.
    // Both clicks save, even the one that repeats the voltage in force, which makes three with the
    // main click.
    run.clickRecall("Option3(1)");
    run.clickRecall("Option3(0)");
    EXPECT_EQ(run.module().VoltsRms, 240);
    EXPECT_TRUE(run.mainControl<QRadioButton>("Option3(1)")->isChecked());
    EXPECT_EQ(scale(false), kWatts240);
    EXPECT_EQ(scale(true), kWatts110) << "the main window's labels are not rewritten";
    EXPECT_EQ(run.count("save"), 3);
    EXPECT_EQ(storedLine(4), QByteArray("240\tVolts RMS"));
}

TEST_F(ProgramCommandsTest, PortChoiceStoresAtOnce)
{
    // The stored number is the button index plus one, so PortUsed(1) is port 2.
    run.clickMain("PortUsed(1)");
    EXPECT_EQ(run.module().ComPort, 2);
    EXPECT_EQ(storedLine(2), QByteArray("2\tComport val + 1"));
    run.clickMain("PortUsed(0)");
    EXPECT_EQ(run.module().ComPort, 1);
    EXPECT_EQ(storedLine(2), QByteArray("1\tComport val + 1"));
    EXPECT_EQ(run.count("save"), 2);
}

// ---------------------------------------------------------------- the end of the program

TEST_F(ProgramCommandsTest, QuitAndBothCloseBoxesEndTheProgram)
{
    // `ends` counts requests to end while the test goes on, so one started program can be ended
    // several ways in turn.
    run.clickMain("Unload");
    EXPECT_EQ(run.ends, 1);

    run.clickMain("Recall");
    ASSERT_TRUE(run.recall().isVisible());
    run.clickRecall("ExitIt"); // "Main" only hides the window
    EXPECT_FALSE(run.recall().isVisible());
    EXPECT_EQ(run.ends, 1);

    run.clickMain("Recall");
    run.recall().close();
    EXPECT_EQ(run.ends, 2);

    run.main().close();
    EXPECT_EQ(run.ends, 3);
}
