/*
 * Checks the main window's layout against a table, then drives it by clicks and calls and watches
 * its signals, captions and trace drawing. Each test gets a fresh module and window from the
 * fixture, which counts requests to end and to save, and finds controls by object name. Expected
 * places are given in twips and turned into pixels, while trace checks map user coordinates onto
 * the kept image and look for a colour there. Some choices also land in the shared module, so
 * tests read its fields inside signal handlers to prove the order of steps.
 */
#include "ui/MainWindow.h"

#include "ui/CaptionButton.h"
#include "ui/TraceBox.h"
#include "ui/UiFonts.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace corvane;

namespace {

// The layout test's switch ties a kind to the widget class it casts to: QLabel, CaptionButton,
// QRadioButton, QLineEdit or TraceBox. Frame is checked as a plain QWidget.
enum class Kind { Label, Button, Option, TextBox, Frame, Picture };

// Which fields are compared depends on the kind. Frame and Picture rows skip text and bold, and
// Option and TextBox rows skip colour. Button, Frame and Picture rows must name a colour, because
// the test dereferences it without asking.
struct ControlRow {
    Kind kind;
    const char* name;
    const char* text;
    int left, top, width, height; // twips, inside the control's container
    std::optional<QColor> colour; // nullopt: the system's standard colour for the kind
    bool bold;
    // Compared for labels only, and only its horizontal part.
    Qt::Alignment align;
    const char* tooltip;
};

const QColor kCyan(0, 255, 255), kYellow(255, 255, 0), kGreen(0, 255, 0), kRed(255, 0, 0), kGrey(192, 192, 192);

// A sample reaching into every table of the window's layout.
const ControlRow kControls[] = {
    {Kind::Button, "SetZero", "Set Zero", 120, 0, 615, 495, kCyan, true, {},
     "When input to ADC represents zero, click this to set bias for zero"},
    {Kind::Label, "Multiplier", "Mult x 1", 840, 240, 1335, 255, kCyan, true, Qt::AlignHCenter,
     "Multiplier value related to selected Ref Wattage display"},
    {Kind::TextBox, "RefText", "60", 2280, 240, 975, 285, {}, false, {}, "Set ref Wattage value into this box"},
    {Kind::Button, "StartIt", "Start", 4320, 0, 735, 495, kGreen, true, {}, "Start data inut"},
    {Kind::Button, "StopIt", "Stop", 4320, 0, 735, 495, kRed, true, {}, "End data input"},
    {Kind::Frame, "Frame2", "", 7800, 0, 1455, 495, kGrey, false, {}, ""},
    {Kind::Option, "Option2(2)", "Watts", 1560, 240, 735, 195, {}, false, {}, "Show Watts scale"},
    {Kind::Option, "Option3(1)", "110V", 720, 240, 735, 255, {}, false, {}, "Set for 110VAC"},
    {Kind::Option, "PortUsed(0)", "Com 1", 9240, 0, 855, 255, {}, false, {}, "Select for serial port COM 1"},
    {Kind::Button, "Recall", "Recall", 10320, 0, 855, 495, kGreen, true, {}, "Display screen for showng recorded values"},
    {Kind::Button, "Unload", "Quit", 11280, 0, 615, 495, kRed, true, {}, "Click to quit program"},
    {Kind::Label, "Label1(0)", "0", 0, 720, 1215, 255, kYellow, true, Qt::AlignHCenter, ""},
    {Kind::Label, "Label1(15)", "15", 0, 4080, 1215, 255, kYellow, true, Qt::AlignHCenter, ""},
    {Kind::Label, "Label1(17)", "1", 0, 4680, 1215, 255, kYellow, true, Qt::AlignHCenter, ""},
    {Kind::Label, "Label1(31)", "15", 0, 8040, 1215, 255, kYellow, true, Qt::AlignHCenter, ""},
    {Kind::Label, "label14(0)", " 1", 1440, 6720, 255, 255, {}, true, Qt::AlignLeft, ""},
    {Kind::Label, "label14(14)", "15", 4800, 6720, 255, 255, {}, true, Qt::AlignLeft, ""},
    {Kind::Label, "Label15", "CHANNEL", 1560, 6960, 3495, 255, {}, true, Qt::AlignHCenter, ""},
    {Kind::Label, "valt(1)", "1100", 5160, 500, 615, 255, {}, true, Qt::AlignLeft, ""},
    {Kind::Label, "valt(11)", "100", 4920, 6000, 855, 255, {}, true, Qt::AlignLeft, ""},
    {Kind::Label, "Label16", "ADC", 5040, 6840, 735, 255, {}, true, Qt::AlignHCenter, ""},
    {Kind::Picture, "Picture1", "", 5760, 600, 6135, 6675, kGrey, false, {}, ""},
    {Kind::Label, "Label17", "Hr", 5400, 7320, 375, 255, {}, true, Qt::AlignHCenter, ""},
    {Kind::Button, "Command1", "Clear Screen", 1200, 7800, 855, 495, kYellow, true, {},
     "Clear screen of current waveforms"},
    {Kind::Label, "Label4", "Total = 0", 3840, 7800, 2055, 255, kGreen, true, Qt::AlignLeft, "For information only"},
    {Kind::Label, "Label13", "SubAv = 0", 5880, 8040, 1815, 255, kGreen, true, Qt::AlignLeft, "For information only"},
    {Kind::Label, "Label9", "", 7680, 8040, 2655, 255, kCyan, true, Qt::AlignHCenter, "For information only"},
    {Kind::Label, "ADCLabel", "ADC 0", 10440, 7560, 1575, 255, {}, true, Qt::AlignLeft, "Shows value at last input"},
    {Kind::Label, "WattsLabel", "Watts 0W", 10440, 8040, 1455, 255, {}, true, Qt::AlignLeft,
     "Shows value at last input"},
    {Kind::Label, "Label3", "", 960, 8400, 5775, 255, kCyan, true, Qt::AlignHCenter, ""},
};

// 15 twips to a pixel, to the nearest pixel.
int px(int twips) { return int(std::lround(twips / 15.0)); }
// Each value is rounded by itself, so a right or bottom edge follows from the rounded place and
// size. Label1(0) at 0, 720, 1215, 255 becomes 0, 48, 81, 17, and a top of 500 becomes 33.
QRect pixels(int left, int top, int width, int height) { return QRect(px(left), px(top), px(width), px(height)); }

// Whether colour lies within one pixel of the point (lines fall on rounded pixels).
bool colourNear(const QImage& image, QPointF at, const QColor& colour)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            // The point is truncated to a pixel before the offset is added. Neighbours outside the
            // image are skipped, so a point on the very edge can be probed too.
            const QPoint p(int(at.x()) + dx, int(at.y()) + dy);
            // Comparing rgb() values leaves transparency out and makes colours equal by red, green
            // and blue alone.
            if (image.rect().contains(p) && image.pixelColor(p).rgb() == colour.rgb())
                return true;
        }
    return false;
}

// The arguments of every emission of a signal with one int argument.
template <class Signal>
std::shared_ptr<std::vector<int>> record(MainWindow& window, Signal signal)
{
    // Shared with the lambda, which stays connected while the window lives and so outlasts the
    // test's own handle to the list.
    auto seen = std::make_shared<std::vector<int>>();
    // The fold adds the arguments to 0. One argument is recorded as it is, and a signal without
    // any would record 0, so the size of the list counts emissions either way.
    QObject::connect(&window, signal, [seen](auto... args) { seen->push_back((0 + ... + int(args))); });
    return seen;
}

struct MainWindowTest : ::testing::Test {
    CorvaneModule module;
    // Built after module and destroyed before it, since the window works on that same module.
    MainWindow window{module};
    int ends = 0;
    int saves = 0;

    MainWindowTest()
    {
        QObject::connect(&window, &MainWindow::endRequested, [this] { ++ends; });
        QObject::connect(&window, &MainWindow::settingsChanged, [this] { ++saves; });
    }
    // Searches at any depth, so buttons inside frames are found as well. A control of another
    // class than T gives null just as a missing name does; the default QWidget accepts every kind.
    template <class T = QWidget>
    T* control(const char* name) const
    {
        return window.findChild<T*>(QString::fromLatin1(name));
    }
    // Tells whether the control would be seen if the window were open, so tests need not show the
    // window. The name must exist, because the result is used without a null check.
    bool shown(const char* name) const { return control(name)->isVisibleTo(&window); }
    TraceBox& picture() const { return *window.traceBox(); }
    // Gives a pixel of the kept drawing. A picture grabbed from the whole widget includes the
    // border and needs that offset added.
    QPointF at(double x, double y) const { return picture().toPixel(QPointF(x, y)); }
};

} // namespace

TEST_F(MainWindowTest, WindowAndSampleOfControlsAsLaidOut)
{
    EXPECT_EQ(window.objectName(), "CorvaneMain");
    EXPECT_EQ(window.windowTitle(), "Corvane Main 15DEC07");
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    const QColor buttonFace = window.palette().color(QPalette::Button);

    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(row.name);
        QWidget* w = control(row.name);
        // ASSERT leaves the whole test, so a missing control ends the walk through the table; the
        // trace set above names the row.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), pixels(row.left, row.top, row.width, row.height));
        EXPECT_EQ(w->toolTip(), row.tooltip);
        if (row.kind != Kind::Frame && row.kind != Kind::Picture) {
            EXPECT_EQ(w->font().bold(), row.bold);
        }
        switch (row.kind) {
        case Kind::Label: {
            auto* label = qobject_cast<QLabel*>(w);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), row.text);
            EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, row.align);
            EXPECT_EQ(label->palette().color(QPalette::Window), row.colour.value_or(buttonFace));
            // Without automatic filling a child label lets its parent's background through, and
            // the palette colour just checked would not be seen.
            EXPECT_TRUE(label->autoFillBackground());
            break;
        }
        case Kind::Button: {
            auto* button = qobject_cast<CaptionButton*>(w);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), row.text);
            EXPECT_EQ(button->palette().color(QPalette::Button), *row.colour);
            EXPECT_EQ(button->font(), boldFont());
            break;
        }
        case Kind::Option: {
            auto* option = qobject_cast<QRadioButton*>(w);
            ASSERT_NE(option, nullptr);
            EXPECT_EQ(option->text(), row.text);
            // On its own button face, not the colour of the frame it lies in (Frame2 is grey).
            EXPECT_EQ(option->palette().color(QPalette::Window), buttonFace);
            EXPECT_TRUE(option->autoFillBackground());
            break;
        }
        case Kind::TextBox: {
            auto* box = qobject_cast<QLineEdit*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), row.text);
            break;
        }
        case Kind::Frame:
            EXPECT_EQ(w->palette().color(QPalette::Window), *row.colour);
            EXPECT_TRUE(w->autoFillBackground());
            break;
        case Kind::Picture: {
            auto* box = qobject_cast<TraceBox*>(w);
            ASSERT_NE(box, nullptr);
            // The width gives 60 units to each of the 24 hour ticks, and drawing calls use this
            // scale whatever the box's size in pixels.
            EXPECT_EQ(box->userWidth(), 1440);
            EXPECT_EQ(box->userHeight(), 1200);
            // No trace has been drawn yet, so the centre shows the ground colour. It also proves
            // that the drawing exists before the window is first shown.
            EXPECT_EQ(box->drawing().pixelColor(box->drawing().rect().center()), *row.colour);
            break;
        }
        }
    }
    // The option buttons lie in their frames, the port buttons on the window itself.
    EXPECT_EQ(control("Option2(2)")->parentWidget(), control("Frame1"));
    EXPECT_EQ(control("Option3(1)")->parentWidget(), control("Frame2"));
    EXPECT_EQ(control("PortUsed(0)")->parentWidget(), &window);
}

TEST_F(MainWindowTest, ControlArraysAndHiddenParts)
{
    // Index 16 is a gap. Unit n has its time at Label1(n) and its reading at Label1(16 + n), so
    // the readings begin at 17 and end at 31.
    for (int i = 0; i <= 31; ++i)
        EXPECT_EQ(control(QStringLiteral("Label1(%1)").arg(i).toLatin1()) != nullptr, i != 16) << i;
    const char* under[15] = {" 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", "10", "11", "12", "13", "14", "15"};
    for (int j = 0; j < 15; ++j)
        EXPECT_EQ(control<QLabel>(QStringLiteral("label14(%1)").arg(j).toLatin1())->text(), under[j]);
    // The scale falls by 100 a step: element 1 reads 1100 and element 12 reads 0.
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(control<QLabel>(QStringLiteral("valt(%1)").arg(i).toLatin1())->text(), QString::number(1200 - 100 * i));
    EXPECT_EQ(control<QLabel>("Label18")->text(),
              "0" + QString(23, ' ') + "6" + QString(23, ' ') + "12" + QString(20, ' ') + "18" + QString(20, ' ') + "24");

    for (int i = 1; i <= 15; ++i) {
        auto* bar = control<QProgressBar>(QStringLiteral("ProgressBar1(%1)").arg(i).toLatin1());
        ASSERT_NE(bar, nullptr) << i;
        EXPECT_EQ(bar->orientation(), Qt::Vertical);
        EXPECT_FALSE(bar->invertedAppearance()) << "fills from the bottom";
        EXPECT_EQ(bar->maximum(), 1100);
        // Bars stand 16 pixels apart but are 17 wide, so neighbours share one column. Bar 3 starts
        // at 1440 + 480 = 1920 twips, which is pixel 128.
        EXPECT_EQ(bar->geometry(), pixels(1440 + 240 * (i - 1), 600, 255, 6135));
    }

    const auto colours = window.swatchColours();
    for (int i = 0; i < 16; ++i) {
        EXPECT_FALSE(shown(QStringLiteral("Label7(%1)").arg(i).toLatin1())) << i;
        EXPECT_EQ(colours[std::size_t(i)], corvane::swatchColours()[std::size_t(i)]) << i;
    }
    EXPECT_FALSE(picture().markerVisible());
    EXPECT_TRUE(control<QRadioButton>("Option2(0)")->isChecked());
    EXPECT_TRUE(control<QRadioButton>("Option3(0)")->isChecked());
    EXPECT_TRUE(control<QRadioButton>("PortUsed(1)")->isChecked());
}

// Radio buttons exclude each other within a group. If the frames and the port buttons were one
// group, a click on Option3(1) would clear the choice of scale or port.
TEST_F(MainWindowTest, EachFrameAndThePortButtonsAreGroupsOfTheirOwn)
{
    const auto scale = record(window, &MainWindow::scaleChosen);
    const auto voltage = record(window, &MainWindow::voltageChosen);
    control<QRadioButton>("Option3(1)")->click();
    control<QRadioButton>("Option2(2)")->click();
    EXPECT_TRUE(control<QRadioButton>("Option3(1)")->isChecked());
    EXPECT_FALSE(control<QRadioButton>("Option3(0)")->isChecked());
    EXPECT_TRUE(control<QRadioButton>("Option2(2)")->isChecked());
    EXPECT_TRUE(control<QRadioButton>("PortUsed(1)")->isChecked());
    EXPECT_EQ(window.selectedScale(), 2);
    EXPECT_EQ(window.selectedVoltage(), 1);
    // One entry means that the button losing its check mark emitted nothing; only the newly chosen
    // one reports.
    EXPECT_EQ(*voltage, std::vector<int>{1});
    EXPECT_EQ(*scale, std::vector<int>{2});
    EXPECT_EQ(saves, 0) << "the selections save through their own handlers, not the window";
}

TEST_F(MainWindowTest, IdleAndRunningStates)
{
    const char* idleOnly[] = {"StartIt", "Recall", "Unload", "PortUsed(0)", "PortUsed(1)"};
    const char* always[] = {"SetZero", "SetMult", "Command1", "Option2(1)", "Option3(1)", "RefText", "Picture1"};
    // Checks both directions for every listed name, so a control left hidden after a run is caught
    // as surely as one left showing during it.
    auto expectState = [&](bool running) {
        for (const char* name : idleOnly)
            EXPECT_EQ(shown(name), !running) << name;
        for (const char* name : always)
            EXPECT_TRUE(shown(name)) << name;
        EXPECT_EQ(shown("StopIt"), running);
        EXPECT_EQ(window.stopButtonVisible(), running);
    };
    expectState(false);
    window.setRunningState(true);
    expectState(true);
    // Stop lies exactly over Start, so the pair looks like one button that changes; showing both
    // at once would cover one of them.
    EXPECT_EQ(control("StopIt")->geometry(), control("StartIt")->geometry());
    window.setRunningState(false);
    expectState(false);

    // The answer holds whether or not the window itself is on the screen.
    window.show();
    window.setRunningState(true);
    EXPECT_TRUE(window.stopButtonVisible());
    window.hide();
    EXPECT_TRUE(window.stopButtonVisible());
}

TEST_F(MainWindowTest, StartAndStopClicks)
{
    // Changes two legend lines and the trace first, so that the resets checked after the click
    // cannot pass merely because nothing was ever altered.
    window.setUnitTime(3, "3 14:05:09");
    window.setUnitReading(4, QStringLiteral("3 14:05:33"));
    window.drawTraceLine({0, 500}, {100, 500}, QColor(Qt::blue).rgb());
    // Begins at 1 so that a 0 seen in the handler proves that the click cleared it.
    module.StopFlag = 1;
    bool runningWhenRequested = false;
    int starts = 0;
    // The state is read inside the handler because the run may begin there. Reading it after
    // click() returns could not show that the buttons and the flag were set before the signal went
    // out.
    QObject::connect(&window, &MainWindow::startRequested, [&] {
        ++starts;
        runningWhenRequested = window.stopButtonVisible() && module.StopFlag == 0;
    });
    const auto stops = record(window, &MainWindow::stopRequested);

    control<QPushButton>("StartIt")->click();
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(runningWhenRequested);
    EXPECT_FALSE(shown("StartIt"));
    EXPECT_EQ(picture().linesSinceClear(), 25) << "Clear Screen ran: zero line and 24 ticks";
    EXPECT_EQ(window.label("Label1(3)")->text(), "3");
    // Label1(20) is the reading line of unit 4, and clearing puts back the bare unit number, 20 -
    // 16 = 4.
    EXPECT_EQ(window.label("Label1(20)")->text(), "4");
    EXPECT_EQ(window.label("Label1(0)")->text(), "0");
    EXPECT_EQ(window.label("Label1(31)")->text(), "15");

    control<QPushButton>("StopIt")->click();
    EXPECT_EQ(stops->size(), 1u);
    // A click on Stop only raises the flag and sends the request. The buttons change back in
    // showStopped, so the window does not claim to be idle while the routine is still finishing.
    EXPECT_EQ(module.StopFlag, 1);
    EXPECT_TRUE(window.stopButtonVisible()) << "Running until the routine says it stopped";
    window.showStopped();
    EXPECT_TRUE(shown("StartIt"));
    EXPECT_FALSE(window.stopButtonVisible());
}

TEST_F(MainWindowTest, ClearScreenLeavesZeroLineAndHourTicks)
{
    window.drawTraceLine({0, 500}, {1440, 500}, QColor(Qt::blue).rgb());
    // Lies halfway between the ticks at 0 and 60, where the check at x + 30 would find it if
    // clearing left it behind.
    window.drawTraceLine({30, 1150}, {30, 1200}, QColor(Qt::blue).rgb());
    control<QPushButton>("Command1")->click();

    const QImage& image = picture().drawing();
    EXPECT_EQ(picture().linesSinceClear(), 25);
    EXPECT_FALSE(colourNear(image, at(720, 500), Qt::blue)) << "the old trace is gone";
    for (double x : {10.0, 720.0, 1430.0})
        EXPECT_TRUE(colourNear(image, at(x, 1100), Qt::white)) << x;
    int ticks = 0;
    // Steps of 60 from 0 to 1380 make 24 ticks, which with the zero line give the 25 lines counted
    // above.
    for (int x = 0; x <= 1380; x += 60) {
        const bool tick = colourNear(image, at(x, 1190), Qt::black);
        EXPECT_TRUE(tick) << x;
        ticks += tick;
        // The box is about 445 pixels high for 1200 units, so 25 units are some 9 pixels, well
        // outside the one-pixel tolerance of colourNear.
        EXPECT_FALSE(colourNear(image, at(x, 1150), Qt::black)) << "ticks start at y 1175: " << x;
        EXPECT_FALSE(colourNear(image, at(x + 30, 1190), Qt::black)) << "nothing between ticks: " << x + 30;
    }
    EXPECT_EQ(ticks, 24);
    EXPECT_FALSE(colourNear(image, at(1439, 1190), Qt::black)) << "no tick at 1440";
}

TEST_F(MainWindowTest, PortChoiceSetsComPortAndSaves)
{
    int portWhenSaved = 0;
    // Takes the port at the moment of the signal. A save made before ComPort was set would store
    // the previous choice, and a look afterwards would not reveal it.
    QObject::connect(&window, &MainWindow::settingsChanged, [&] { portWhenSaved = module.ComPort; });
    // The button's index is one less than the port number: PortUsed(0) sets ComPort to 1 and
    // PortUsed(1) sets it to 2.
    control<QRadioButton>("PortUsed(0)")->click();
    EXPECT_EQ(module.ComPort, 1);
    EXPECT_EQ(portWhenSaved, 1);
    control<QRadioButton>("PortUsed(1)")->click();
    EXPECT_EQ(module.ComPort, 2);
    EXPECT_EQ(portWhenSaved, 2);
    EXPECT_EQ(saves, 2);

    // Start-up's selection of the stored port runs the same choice.
    window.choosePort(1);
    EXPECT_TRUE(control<QRadioButton>("PortUsed(0)")->isChecked());
    EXPECT_EQ(module.ComPort, 1);
    EXPECT_EQ(saves, 3);

    const auto voltage = record(window, &MainWindow::voltageChosen);
    // Takes the button's index, while choosePort takes the port number: 1 selects Option3(1) here
    // but selected PortUsed(0) above.
    window.chooseVoltage(1);
    EXPECT_TRUE(control<QRadioButton>("Option3(1)")->isChecked());
    EXPECT_EQ(*voltage, std::vector<int>{1});
}

TEST_F(MainWindowTest, QuitAndCloseEndTheProgram)
{
    control<QPushButton>("Unload")->click();
    EXPECT_EQ(ends, 1);

    window.show();
    window.setRunningState(true); // Quit is hidden, the close box still ends the program
    // The close must be accepted as well as reported, and it adds a single request to the one from
    // Quit.
    EXPECT_TRUE(window.close());
    EXPECT_EQ(ends, 2);
}

TEST_F(MainWindowTest, TraceSurvivesHideAndShow)
{
    window.show();
    window.drawTraceLine({0, 300}, {1440, 300}, QColor(Qt::magenta).rgb());
    window.hide();
    // Goes into the kept drawing although nothing is on the screen. A trace painted straight to
    // the widget would be missing when the window comes back.
    window.drawTraceLine({0, 700}, {1440, 700}, QColor(Qt::magenta).rgb()); // drawn while hidden
    window.show();

    // In the kept drawing, and on the screen as the box paints itself (inside its 2-pixel border).
    const QImage& drawing = picture().drawing();
    // Rendering the widget runs its own painting code, so this also catches a drawing that is kept
    // correctly but never put on the screen.
    const QImage painted = picture().grab().toImage();
    for (double y : {300.0, 700.0}) {
        EXPECT_TRUE(colourNear(drawing, at(720, y), Qt::magenta)) << y;
        EXPECT_TRUE(colourNear(painted, at(720, y) + QPointF(2, 2), Qt::magenta)) << y;
    }
}

// In a packet run each caption keeps only its last text and each bar its last level, put in
// place at the run's end (or before an error is reported); a unit with no legend line still
// fails at once.
TEST_F(MainWindowTest, APacketRunShowsTheLastTextOfEachCaptionAtItsEnd)
{
    auto* total = control<QLabel>("Label4");
    // Unit 3's reading line, at 16 + 3.
    auto* reading3 = control<QLabel>("Label1(19)");
    window.setLabel(LiveLabel::Total, QStringLiteral("Total = 1"));
    window.beginPacketRun();
    window.setLabel(LiveLabel::Total, QStringLiteral("Total = 2"));
    window.setUnitReading(3, QStringLiteral("3 14:05:33"));
    window.setLabel(LiveLabel::Total, QStringLiteral("Total = 3"));
    EXPECT_EQ(total->text(), QStringLiteral("Total = 1")) << "held until the run ends";
    try {
        // The failure has to come from this call and not from the end of the run, where it could
        // no longer be tied to the unit that caused it. The captions held so far must survive it,
        // as the checks after the run show.
        window.setUnitReading(16, QStringLiteral("x"));
        ADD_FAILURE() << "unit 16 has no reading line";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 340);
    }
    auto* bar3 = control<QProgressBar>("ProgressBar1(3)");
    window.setBarValue(3, 100);
    // Replaces the held 100, and is rounded when it is put in place: 590.6 shows as 591.
    window.setBarValue(3, 590.6);
    EXPECT_EQ(bar3->value(), 0) << "held until the run ends";
    window.endPacketRun();
    EXPECT_EQ(total->text(), QStringLiteral("Total = 3"));
    EXPECT_EQ(reading3->text(), QStringLiteral("3 14:05:33"));
    EXPECT_EQ(bar3->value(), 591);

    // An error reported in a run finds the captions already written; the run goes on holding.
    std::optional<int> reported;
    // Copied in the handler, since the text after reportError returns would not tell whether the
    // held captions were written before or after the signal.
    QString totalWhenReported;
    QObject::connect(&window, &MainWindow::errorReported, [&](const RuntimeError& e) {
        reported = e.number();
        totalWhenReported = total->text();
    });
    window.beginPacketRun();
    window.setLabel(LiveLabel::Total, QStringLiteral("Total = 4"));
    window.reportError(RuntimeError(57, QStringLiteral("line lost")));
    EXPECT_EQ(reported, std::optional<int>(57));
    EXPECT_EQ(totalWhenReported, QStringLiteral("Total = 4"));
    window.setLabel(LiveLabel::Total, QStringLiteral("Total = 5"));
    // Reporting the error wrote out what was held but did not end the run, so this newer text
    // waits for endPacketRun.
    EXPECT_EQ(total->text(), QStringLiteral("Total = 4"));
    window.endPacketRun();
    EXPECT_EQ(total->text(), QStringLiteral("Total = 5"));

    // Outside a run a caption is written at once.
    window.setLabel(LiveLabel::Total, QStringLiteral("Total = 6"));
    EXPECT_EQ(total->text(), QStringLiteral("Total = 6"));
}

TEST_F(MainWindowTest, LiveViewCaptionsBarsAndMarker)
{
    // Each label the routine writes lands on its control.
    const std::pair<LiveLabel, const char*> labels[] = {
        {LiveLabel::Total, "Label4"},          {LiveLabel::SubTot, "Label11"},     {LiveLabel::Samples, "Label5"},
        {LiveLabel::Average, "Label8"},        {LiveLabel::SubSmpl, "Label12"},    {LiveLabel::SubAv, "Label13"},
        {LiveLabel::AdcReadout, "ADCLabel"},   {LiveLabel::AmpsReadout, "AmpsLabel"},
        {LiveLabel::WattsReadout, "WattsLabel"}, {LiveLabel::DateLine, "Label10"}, {LiveLabel::Minutes, "Label9"}};
    for (const auto& [label, name] : labels) {
        // The text includes the control's own name, so two labels wired to each other's controls
        // would show up.
        window.setLabel(label, QStringLiteral("x") + QLatin1String(name));
        EXPECT_EQ(control<QLabel>(name)->text(), QStringLiteral("x") + QLatin1String(name));
    }
    for (int unit = 1; unit <= 15; ++unit) {
        window.setUnitTime(unit, QStringLiteral("t%1").arg(unit));
        window.setUnitReading(unit, QStringLiteral("r%1").arg(unit));
        EXPECT_EQ(control<QLabel>(QStringLiteral("Label1(%1)").arg(unit).toLatin1())->text(), QStringLiteral("t%1").arg(unit));
        EXPECT_EQ(control<QLabel>(QStringLiteral("Label1(%1)").arg(16 + unit).toLatin1())->text(), QStringLiteral("r%1").arg(unit));
    }
    // A unit with no legend line fails as a missing control array element does.
    for (int unit : {0, 16, 31}) {
        // The unit itself must be checked, not just whether an element is found: time lines for
        // units 0 and 31 would land on Label1(0) and Label1(31), which both exist but belong to no
        // such unit's time.
        const std::function<void()> writes[] = {[&] { window.setUnitTime(unit, QStringLiteral("1")); },
                                                [&] { window.setUnitReading(unit, QStringLiteral("1")); }};
        for (const auto& write : writes) {
            try {
                write();
                ADD_FAILURE() << unit;
            } catch (const RuntimeError& e) {
                EXPECT_EQ(e.number(), 340) << unit;
            }
        }
    }

    auto* bar3 = control<QProgressBar>("ProgressBar1(3)");
    // Levels are rounded and then kept within the bar: 590.6 gives 591, 1500 gives the maximum of
    // 1100, and -4 gives 0. A bar number outside 1 to 15 throws instead of being clamped.
    window.setBarValue(3, 590.6);
    EXPECT_EQ(bar3->value(), 591);
    window.setBarValue(3, 1500);
    EXPECT_EQ(bar3->value(), 1100);
    window.setBarValue(3, -4);
    EXPECT_EQ(bar3->value(), 0);
    EXPECT_THROW(window.setBarValue(0, 1), RuntimeError);
    EXPECT_THROW(window.setBarValue(16, 1), RuntimeError);

    // Moving sets only the end of a line from the left edge at height 1150; the marker stays
    // hidden until it is shown. With 60 units to an hour, 825 stands at 13 h 45 min.
    window.moveTimeMarker(825);
    EXPECT_EQ(picture().marker(), QLineF(0, 1150, 825, 1150));
    EXPECT_FALSE(picture().markerVisible());
    window.showTimeMarker();
    EXPECT_TRUE(picture().markerVisible());

    int reported = 0;
    QObject::connect(&window, &MainWindow::errorReported, [&](const RuntimeError& e) { reported = e.number(); });
    window.reportError(RuntimeError(57, "Device I/O error"));
    EXPECT_EQ(reported, 57);
    // Raises the same request as the Quit button, so whoever listens needs one handler for both.
    window.endProgram();
    EXPECT_EQ(ends, 1);
}

TEST_F(MainWindowTest, StartUpLayout)
{
    module.UnitColours[0] = rgbOf(10, 20, 30); // the table rules, not the built-in swatches
    window.applyStartUpLayout();
    const QColor buttonFace = window.palette().color(QPalette::Button);

    for (int i = 1; i <= 12; ++i) {
        QLabel* scale = window.label(QStringLiteral("valt(%1)").arg(i));
        // Tops are worked out in twips before rounding, so errors do not add up down the scale.
        // Element 2 is at 1050 twips, pixel 70, and element 12 at 6550, pixel 437.
        EXPECT_EQ(scale->y(), px(500 + 550 * (i - 1))) << i;
        // The trailing space belongs to the caption and keeps the right-aligned figure off the
        // label's edge.
        EXPECT_EQ(scale->text(), QString::number(100 * (12 - i)) + " ") << i;
        EXPECT_EQ(scale->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight) << i;
    }
    EXPECT_EQ(window.label("valt(11)")->x(), px(4920)) << "lefts kept";

    for (int i = 0; i <= 31; ++i) {
        if (i == 16)
            continue;
        QLabel* legend = window.label(QStringLiteral("Label1(%1)").arg(i));
        // The low four bits give the unit for both halves of the array: 3 and 19 both read 3, and
        // 31 reads 15.
        EXPECT_EQ(legend->text(), QString::number(i & 15)) << i;
        EXPECT_EQ(legend->palette().color(QPalette::Window), buttonFace) << i;
        // Eight colours serve all the lines, so they repeat every eight units: units 3 and 11
        // share one. A unit's time and reading lines match, because 16 more leaves the low three
        // bits unchanged.
        EXPECT_EQ(legend->palette().color(QPalette::WindowText), module.UnitColours[std::size_t(i & 7)]) << i;
        EXPECT_EQ(legend->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft) << i;
    }
    EXPECT_EQ(window.label("Label1(24)")->palette().color(QPalette::WindowText), QColor(10, 20, 30));

    // Start-up also clears the trace box, leaving the same 25 lines as the Clear Screen button.
    EXPECT_EQ(picture().linesSinceClear(), 25);
    EXPECT_TRUE(colourNear(picture().drawing(), at(720, 1100), Qt::white));
    EXPECT_TRUE(colourNear(picture().drawing(), at(1380, 1190), Qt::black));
}

TEST_F(MainWindowTest, OpensOverTheWholeWorkArea)
{
    window.showMaximisedFixed();
    EXPECT_TRUE(window.isVisible());
    // Placed as a maximised window is, but not maximised: window managers give a window that
    // cannot be resized back its earlier place. tests/desktop looks at it under one.
    EXPECT_EQ(window.frameGeometry(), window.screen()->availableGeometry());
    EXPECT_GT(window.width(), 794);
    // Equal minimum and maximum sizes are what fix the window, so both must be set to the size it
    // was opened at.
    EXPECT_EQ(window.minimumSize(), window.size()) << "the border cannot be dragged";
    EXPECT_EQ(window.maximumSize(), window.size());
    // Only the window grows to fill the work area; the controls are neither moved nor scaled with
    // it.
    EXPECT_EQ(control("SetZero")->geometry(), pixels(120, 0, 615, 495)) << "controls keep their places";
}
