/*
 * Drives a RecallWindow through its child controls, found by object name, and checks what the user
 * would see: places, colours, captions, ticks and drawn lines. Each test gets a fresh module and
 * window from the fixture, which also counts the window's settings and end signals. Clicks and
 * synthetic pointer moves go in at the controls, and the results are read back from captions,
 * signal counts, the module's voltage or pixels of a trace box. Places are written in twips and
 * turned into pixels before they are compared. Several tests first put the window in a known state
 * with show or prepare, so the order of the steps inside a test matters.
 */
#include "ui/RecallWindow.h"

#include "core/CorvaneModule.h"
#include "core/CursorReadout.h"
#include "ui/CaptionButton.h"
#include "ui/TraceBox.h"
#include "ui/Twips.h"
#include "ui/UiFonts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace corvane;

// Readable failure messages for captions.
static void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Row 0 is "All Units", so a row's number is also its unit number: row 3 is "Unit  3". Sixteen
// rows result, with 15 as the last valid row.
QStringList unitListItems()
{
    QStringList items{QStringLiteral("All Units")};
    for (int n = 1; n <= 15; ++n)
        items << QStringLiteral("Unit  %1").arg(n);
    return items;
}

// GoogleTest builds a new fixture for every test, so no tick, caption or voltage carries over. The
// window is a member widget, which means a QApplication has to exist before the fixture is
// constructed.
class RecallWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Connected before the list is filled and before the test body runs, so a test that
        // compares these counters with 0 also covers the filling of the list.
        QObject::connect(&window, &RecallWindow::settingsChanged, [this] { ++saves; });
        QObject::connect(&window, &RecallWindow::endRequested, [this] { ++ends; });
        window.fillUnitList(unitListItems());
    }

    // Finds a control at any depth by object name and type, so a control inside Frame1 or Frame2
    // is reached the same way as one on the window. A miss records a failure but still returns
    // null, because ASSERT macros can't be used in a function that returns a value. A caller that
    // dereferences the result at once would then crash.
    template <typename T = QWidget>
    T* control(const char* name)
    {
        T* found = window.findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QListWidget* list() { return control<QListWidget>("List1"); }

    // A pointer move delivered where the platform would deliver it: to the control under
    // the pointer, which passes it on to the window if it does not take it.
    void movePointer(QWidget* over, QPoint local, Qt::MouseButtons held = Qt::NoButton)
    {
        // The position is given twice, in the control's own coordinates and on the screen. A move
        // has no button that caused it, hence NoButton, while buttons held down during a drag go
        // in the next argument.
        QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(over->mapToGlobal(local)), Qt::NoButton, held,
                         Qt::NoModifier);
        // sendEvent delivers at once and returns after the handlers have run, so a test can read
        // the captions on its next line without turning the event loop.
        QApplication::sendEvent(over, &move);
    }

    // Pixel of the trace box for a point in its 1440 x 1100 coordinates (inside its border).
    QPoint traceBoxPixel(double x, double y)
    {
        // toPixel counts from the corner of the drawing, but mouse events and grabbed pictures
        // count from the corner of the widget. The drawing is smaller by the border on both sides,
        // so half the difference is the shift: a drawing 4 pixels narrower than its box moves the
        // point 2 pixels right.
        TraceBox* box = window.traceBox();
        const QPointF inside = box->toPixel(QPointF(x, y));
        const QPointF border = QPointF(box->width() - box->drawing().width(), box->height() - box->drawing().height()) / 2;
        return (inside + border).toPoint();
    }

    // Joins the three readout captions into one string, so that a single comparison covers them
    // and a failure shows all three.
    std::string readout()
    {
        return (window.caption("ADClabel") + " | " + window.caption("AmpsLabel") + " | " + window.caption("WattsLabel"))
            .toStdString();
    }

    // Must stay declared before the window, which is constructed from it: members are built in
    // order of declaration and destroyed in reverse, so the module outlives the window.
    CorvaneModule module;
    RecallWindow window{module};
    int saves = 0;
    int ends = 0;
};

// Push buttons are looked up under the palette's Button role and other widgets under its Window
// role. Asking a caption button for the Window role would not give the colour set for its face.
QColor backColour(QWidget* w)
{
    if (auto* button = qobject_cast<QPushButton*>(w))
        return button->palette().color(QPalette::Button);
    return w->palette().color(QPalette::Window);
}

// Lines fall on pixel edges as often as not: look at the pixel and its neighbours.
bool colourNear(const QImage& img, QPointF at, const QColor& colour)
{
    // The match is exact, so a blended pixel does not count. Neighbours outside the picture are
    // skipped, which lets a point on the edge be tested.
    const QPoint c = at.toPoint();
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p = c + QPoint(dx, dy);
            if (img.rect().contains(p) && img.pixelColor(p) == colour)
                return true;
        }
    return false;
}

// Kinds without a text of their own, such as the trace boxes, the frames and the list, fall
// through to a null string. QString treats that as equal to the empty text in the table.
QString textOf(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* box = qobject_cast<QLineEdit*>(w))
        return box->text();
    return {};
}

} // namespace

// A sample from every table of the window: kind, name, text, place, colour, tooltip.
TEST_F(RecallWindowTest, ControlsAsDrawn)
{
    // Taken from the window's palette instead of being fixed, because the button face colour
    // depends on the style and platform the test runs under.
    const QColor face = window.palette().color(QPalette::Button);
    const QColor none; // not checked: controls whose colour is not theirs to set
    const struct {
        const char* kind;
        const char* name;
        const char* text;
        // Geometry is relative to the parent widget, so Option2(0) at left 120 is measured from
        // the edge of Frame1, not from the window.
        Place place; // twips; inside the frame for Option2 / Option3
        QColor colour;
        const char* tooltip;
    } rows[] = {
        // dates, units, commands
        {"corvane::CaptionButton", "SaveDates", "Save Dates", {120, 120, 855, 495}, Colour::Yellow, ""},
        {"QRadioButton", "Option1(0)", "Display Current Date", {1080, 0, 1815, 255}, face,
         "Selects display of file having today's date"},
        {"QRadioButton", "Option1(3)", "Selected Date", {3000, 0, 1335, 255}, face,
         "Selects display of file having selected date"},
        {"QLineEdit", "Text1(0)", "11-22-2007", {3000, 240, 1335, 285}, none, "enter \"from\" date in format shown"},
        {"QLineEdit", "Text1(1)", "12-02-2007", {4440, 240, 1335, 285}, none, "enter \"to\" date in format shown"},
        {"QLineEdit", "Text1(3)", "12-01-2007", {4440, 0, 1335, 285}, none, "enter selected date in format shown"},
        {"QLabel", "Label1(0)", "", {3000, 0, 2415, 255}, face, ""},
        {"QLabel", "Label2", "File =", {6000, 0, 1935, 255}, Colour::Cyan, "Shows file name currently being processed"},
        {"QCheckBox", "Check1", "Select Units to show", {6000, 240, 1935, 255}, face,
         "Allows selection of units to be processed"},
        {"QCheckBox", "Continuous", "Continuous Waveform", {6000, 480, 1935, 255}, face,
         "When ticked displays files as a continuous trace"},
        {"QListWidget", "List1", "", {5760, 960, 1095, 3660}, none, ""},
        {"corvane::CaptionButton", "StartIt", "Start", {8520, 120, 735, 495}, Colour::Green,
         "Starts display of selected file(s)"},
        {"corvane::CaptionButton", "ExitIt", "Main", {11040, 120, 735, 495}, Colour::Green, ""},
        // legend and cost
        {"QLabel", "Label4", "Cost", {120, 1200, 855, 255}, Colour::Cyan, "Cost of watts for display unit selected "},
        {"QLabel", "Label1(17)", "1", {0, 1440, 1095, 255}, Colour::Yellow, ""},
        {"QLabel", "Label1(32)", "16", {0, 5040, 1095, 255}, Colour::Yellow, ""},
        {"QLabel", "Label7", "Total", {0, 5520, 1095, 255}, Colour::Cyan, ""},
        {"QLabel", "Label8", "", {0, 5760, 1095, 255}, Colour::Cyan, ""},
        // scale, trace box and strips
        {"QLabel", "valt(1)", "1100", {1080, 840, 615, 255}, Colour::LightGrey, ""},
        {"QLabel", "valt(8)", "400", {1080, 4920, 615, 255}, face, ""},
        {"QLabel", "valt(12)", "0 ", {1080, 6840, 615, 255}, face, ""},
        {"corvane::TraceBox", "Picture2", "", {1680, 840, 495, 6375}, none, ""},
        {"corvane::TraceBox", "Picture1", "", {2160, 840, 9615, 6375}, none, ""},
        {"corvane::TraceBox", "Picture3", "", {2160, 7320, 9615, 255}, none, ""},
        {"QLabel", "Label3(0)", "0", {4560, 7560, 375, 255}, face, ""},
        {"QLabel", "Label3(4)", "24", {11400, 7560, 375, 255}, face, ""},
        {"QLabel", "Label17", "Hours", {6600, 7800, 855, 375}, face, ""},
        // readout, selections, cost
        {"QLabel", "ADClabel", "ADC", {120, 7560, 1455, 255}, face, "ADC value at screen position of mouse cursor"},
        {"QLabel", "WattsLabel", "Watts", {120, 8040, 1455, 255}, face, "Wattsc value at screen position of mouse cursor"},
        {"QWidget", "Frame1", "", {1560, 7800, 2295, 495}, face, ""},
        {"QRadioButton", "Option2(0)", "ADC", {120, 240, 735, 195}, face, "Displays ADC scale"},
        {"QRadioButton", "Option2(2)", "Watts", {1560, 240, 735, 195}, face, "Display Watts scale"},
        {"QWidget", "Frame2", "", {4680, 7800, 1935, 495}, Colour::LightGrey, ""},
        {"QRadioButton", "Option3(1)", "110V", {960, 240, 735, 255}, face, "Select 110VAC mains supply"},
        {"QLabel", "Label5", "Cost per kW/Hr", {8640, 7800, 1215, 255}, Colour::Yellow, "Cost per kW/Hr"},
        {"QLabel", "Label6", "Currency Unit", {8640, 8040, 1215, 255}, Colour::Yellow, "Currency symbol or letter prefix"},
        {"QLineEdit", "KwHrCost", "1", {9840, 7800, 615, 285}, none,
         "Enter cost of electricity units (kW/Hr) (e.g. in pence)"},
        {"QLineEdit", "Currency", "\u00A3", {9840, 8040, 615, 285}, none, "Enter currency symbol or letter to be shown"},
        {"corvane::CaptionButton", "Command1", " Save Cost ", {10440, 7800, 735, 495}, Colour::Green,
         "Click to save cost & symbol/letter"},
    };
    // Expectations, not assertions, and a missing control skips its row: one run reports every row
    // that differs, each under its control's name.
    for (const auto& row : rows) {
        QWidget* w = control(row.name);
        if (!w)
            continue;
        // Compares the exact class. The lookup alone would also accept a derived class, since the
        // control is fetched here as a plain QWidget.
        EXPECT_STREQ(w->metaObject()->className(), row.kind) << row.name;
        EXPECT_EQ(textOf(w), QString::fromUtf8(row.text)) << row.name;
        EXPECT_EQ(w->geometry(), twipsRect(row.place.left, row.place.top, row.place.width, row.place.height)) << row.name;
        // A default constructed QColor is invalid, which is how the rows marked none leave out the
        // colour check.
        if (row.colour.isValid()) {
            EXPECT_EQ(backColour(w), row.colour) << row.name;
        }
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(row.tooltip)) << row.name;
    }
}

TEST_F(RecallWindowTest, FontsAlignmentAndGroups)
{
    for (const char* name : {"SaveDates", "StartIt", "Command1", "Label4", "Label1(20)", "Label8", "valt(5)", "Label3(2)",
                             "Label17", "AmpsLabel"})
        EXPECT_TRUE(control(name)->font().bold()) << name;
    for (const char* name : {"Label2", "Label5", "Label1(0)", "Option1(1)", "Check1", "Text1(2)"})
        EXPECT_FALSE(control(name)->font().bold()) << name;

    // The alignment is a set of flags that may also hold a vertical part, so the horizontal bit is
    // tested by itself instead of comparing the whole value.
    for (const char* name : {"Label2", "Label4", "Label7", "Label8", "Label3(1)", "Label17"})
        EXPECT_TRUE(control<QLabel>(name)->alignment() & Qt::AlignHCenter) << name;
    for (const char* name : {"Label1(17)", "valt(3)", "ADClabel", "Label5"})
        EXPECT_TRUE(control<QLabel>(name)->alignment() & Qt::AlignLeft) << name;

    // The Label1 array has elements 0 and 17..32 only.
    EXPECT_EQ(window.findChild<QLabel*>("Label1(1)"), nullptr);
    EXPECT_EQ(window.findChild<QLabel*>("Label1(16)"), nullptr);
    EXPECT_EQ(window.findChild<QLabel*>("Label1(33)"), nullptr);

    // Three separate groups: a choice in one leaves the others' choices alone.
    EXPECT_EQ(control("Option2(1)")->parentWidget(), control("Frame1"));
    EXPECT_EQ(control("Option3(0)")->parentWidget(), control("Frame2"));
    // One click in each group, then a second one in the first group. Radio buttons exclude each
    // other among children of the same parent, so the frames are what keep scale and voltage apart
    // from the date choice. Putting them all directly on the window would make the last click
    // clear the others.
    control<QRadioButton>("Option1(2)")->click();
    control<QRadioButton>("Option2(1)")->click();
    control<QRadioButton>("Option3(1)")->click();
    EXPECT_TRUE(control<QRadioButton>("Option1(2)")->isChecked());
    EXPECT_TRUE(control<QRadioButton>("Option2(1)")->isChecked());
    EXPECT_TRUE(control<QRadioButton>("Option3(1)")->isChecked());
    EXPECT_FALSE(control<QRadioButton>("Option1(0)")->isChecked());
    EXPECT_FALSE(control<QRadioButton>("Option2(0)")->isChecked());
    EXPECT_FALSE(control<QRadioButton>("Option3(0)")->isChecked());
    control<QRadioButton>("Option1(3)")->click();
    EXPECT_FALSE(control<QRadioButton>("Option1(2)")->isChecked());
    EXPECT_TRUE(control<QRadioButton>("Option2(1)")->isChecked());
}

// Reads the state left by construction and the fixture's filling of the list, before any click.
// The point 4500, 100 at the end lies both in Label1(0), which spans 3000 to 5415 twips, and in
// Text1(3), which spans 4440 to 5775, so childAt tells which one is on top.
TEST_F(RecallWindowTest, CreatedHiddenWithItsFirstChoices)
{
    EXPECT_EQ(window.objectName(), "CorvaneRecall");
    EXPECT_EQ(window.windowTitle(), "Corvane Recalll");
    EXPECT_EQ(window.palette().color(QPalette::Window), Colour::LightGrey);
    EXPECT_FALSE(window.isVisible());
    // isVisibleTo asks whether the list would show if the window did. Plain isVisible is false for
    // every child of a hidden window and would prove nothing here.
    EXPECT_FALSE(list()->isVisibleTo(&window));
    EXPECT_EQ(window.dateMode(), RecallWindow::CurrentDate);
    EXPECT_TRUE(control<QRadioButton>("Option2(0)")->isChecked());
    EXPECT_TRUE(control<QRadioButton>("Option3(0)")->isChecked());
    EXPECT_TRUE(window.continuous());
    EXPECT_FALSE(control<QCheckBox>("Check1")->isChecked());
    EXPECT_EQ(window.costText(), "1");
    EXPECT_EQ(window.currencyText(), "\u00A3");
    EXPECT_EQ(window.dateText(2), "12-01-2007");
    // The date boxes stand over Label1(0).
    EXPECT_EQ(window.childAt(twipsRect(4500, 100, 1, 1).topLeft()), control("Text1(3)"));
}

TEST_F(RecallWindowTest, MainHidesAndTheCloseBoxEndsTheProgram)
{
    window.showRecall();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    // A window of fixed size has equal minimum and maximum sizes, so unequal ones mean the user
    // can still resize it.
    EXPECT_FALSE(window.minimumSize() == window.maximumSize()) << "the border must stay sizable";

    // "Main" only hides the window and must not ask for the program's end; closing the window
    // does. The window is shown again in between so that the close acts on a visible window.
    control<QPushButton>("ExitIt")->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(ends, 0);

    window.showRecall();
    window.close();
    EXPECT_EQ(ends, 1);
}

TEST_F(RecallWindowTest, CommandsReachTheirHooks)
{
    // These counters are locals captured by reference, so the connections are only good for
    // signals sent while the test body runs.
    int starts = 0, modeClicks = 0;
    QObject::connect(&window, &RecallWindow::startClicked, [&] { ++starts; });
    QObject::connect(&window, &RecallWindow::dateModeClicked, [&] { ++modeClicks; });

    control<QPushButton>("StartIt")->click();
    EXPECT_EQ(starts, 1);
    control<QPushButton>("SaveDates")->click();
    control<QPushButton>("Command1")->click();
    // One from SaveDates and one from Command1. The date mode clicks further down must leave the
    // count at 2.
    EXPECT_EQ(saves, 2);
    control<QRadioButton>("Option1(1)")->click();
    EXPECT_EQ(modeClicks, 1);
    EXPECT_EQ(window.dateMode(), RecallWindow::FromTo);
    control<QRadioButton>("Option1(3)")->click();
    EXPECT_EQ(window.dateMode(), RecallWindow::SelectedDate);
    EXPECT_EQ(saves, 2) << "a date mode saves nothing";
}

TEST_F(RecallWindowTest, CheckBoxShowsAndHidesTheUnitListKeepingItsTicks)
{
    QCheckBox* check1 = control<QCheckBox>("Check1");
    ASSERT_EQ(list()->count(), 16);
    // Ticked while the list is still hidden, and row 7 later while it is shown. Both have to
    // survive the hiding, so the check box may change the list's visibility but must not refill
    // it.
    list()->item(3)->setCheckState(Qt::Checked);

    check1->click();
    EXPECT_TRUE(list()->isVisibleTo(&window));
    // It opens over the trace box.
    window.show();
    // 6000, 2000 lies within both List1 and Picture1. childAt returns the deepest widget, which
    // for a list is usually its viewport and not the list itself, hence the ancestor test.
    QWidget* over = window.childAt(twipsRect(6000, 2000, 1, 1).topLeft());
    EXPECT_TRUE(over == list() || list()->isAncestorOf(over));
    list()->item(7)->setCheckState(Qt::Checked);

    check1->click();
    EXPECT_FALSE(list()->isVisibleTo(&window));
    EXPECT_EQ(list()->count(), 16);
    EXPECT_TRUE(window.unitTicked(3));
    EXPECT_TRUE(window.unitTicked(7));
    EXPECT_FALSE(window.unitTicked(4));
    // Row 0 stands for all units and was never ticked; ticks on single units don't set it.
    EXPECT_FALSE(window.allUnitsTicked());
    // Valid rows run from 0 to 15. A row outside them answers false instead of failing.
    EXPECT_FALSE(window.unitTicked(16)) << "no such row";
    EXPECT_FALSE(window.unitTicked(-1));
}

TEST_F(RecallWindowTest, PrepareLaysOutLegendScalesTicksAndHours)
{
    list()->item(5)->setCheckState(Qt::Checked);
    window.setLegendCaption(3, QStringLiteral("3 \u00A31.29")); // a cost left by an earlier pass
    window.traceBox()->drawLine(QPointF(0, 550), QPointF(1440, 550), Qt::red);

    window.prepare(QStringLiteral("12-18-2007"));

    EXPECT_EQ(window.caption("Label1(0)"), "12-18-2007");
    const QColor face = window.palette().color(QPalette::Button);
    for (int unit = 1; unit <= 16; ++unit) {
        // Legend lines sit at 17 to 32 in the Label1 array, so unit 1 is Label1(17) and unit 16 is
        // Label1(32). qPrintable points into a temporary, which lives until the end of this
        // statement, so the pointer must not be stored.
        auto* line = control<QLabel>(qPrintable(QStringLiteral("Label1(%1)").arg(16 + unit)));
        EXPECT_EQ(line->text(), QString::number(unit));
        EXPECT_EQ(line->palette().color(QPalette::Window), face) << unit;
        // Eight colours serve sixteen lines by taking the low three bits: unit 8 gives index 0,
        // unit 9 gives 1 and unit 16 gives 0 again.
        EXPECT_EQ(line->palette().color(QPalette::WindowText), module.UnitColours[unit & 7]) << unit;
    }
    EXPECT_EQ(control<QLabel>("Label1(24)")->palette().color(QPalette::WindowText), QColor(255, 128, 0)); // unit 8
    EXPECT_EQ(control<QLabel>("Label1(25)")->palette().color(QPalette::WindowText), QColor(0, 0, 0));     // unit 9

    // The labels step by 580 twips, from 750 to 750 + 11 * 580 = 7130. They start elsewhere,
    // valt(1) at 840 for instance, so this shows that prepare moves them.
    const int tops[12] = {750, 1330, 1910, 2490, 3070, 3650, 4230, 4810, 5390, 5970, 6550, 7130};
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(control(qPrintable(QStringLiteral("valt(%1)").arg(i)))->geometry(),
                  twipsRect(1080, tops[i - 1], 615, 255))
            << i;
    EXPECT_EQ(window.caption("valt(1)"), "1100") << "captions are not changed by the preparation";

    // The first four step by 2403, a quarter of the width 9615 with the fraction dropped. The last
    // does not follow that step: 9209 + 2403 would be 11612, and it stands 40 further left.
    const std::array<int, 5> hourLefts = {2000, 4403, 6806, 9209, 11572};
    EXPECT_EQ(hourLabelLefts(RecallWindow::kPicture1.left, RecallWindow::kPicture1.width), hourLefts);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(control(qPrintable(QStringLiteral("Label3(%1)").arg(i)))->geometry(),
                  twipsRect(hourLefts[i], 7560, 375, 255))
            << i;

    auto* values = control<TraceBox>("Picture2");
    auto* hours = control<TraceBox>("Picture3");
    EXPECT_EQ(values->linesSinceClear(), 12);
    EXPECT_EQ(hours->linesSinceClear(), 26);
    // Looks in the box's own drawing, where toPixel applies directly, so the border shift of
    // traceBoxPixel is not wanted here.
    const auto blackAt = [](TraceBox* box, QPointF user) {
        return colourNear(box->drawing(), box->toPixel(user), Qt::black);
    };
    // Value ticks fall on the hundreds, twelve of them from 0 to 1100, so 550 is blank. Along the
    // hours strip 1440 units cover 24 hours: 720 is hour 12, and 750 lies halfway to the next
    // tick.
    EXPECT_TRUE(blackAt(values, {15, 500}));
    EXPECT_TRUE(blackAt(values, {15, 0}));
    EXPECT_FALSE(blackAt(values, {15, 550}));
    EXPECT_TRUE(blackAt(hours, {720, 50}));
    EXPECT_TRUE(blackAt(hours, {1436, 50}));
    EXPECT_FALSE(blackAt(hours, {750, 50}));

    // prepare ticks row 0 itself; nothing in this test did so before.
    EXPECT_TRUE(window.allUnitsTicked());
    EXPECT_TRUE(window.unitTicked(5)) << "other rows keep their ticks";
    EXPECT_EQ(window.traceBox()->linesSinceClear(), 1) << "the trace box is left to the recall pass";

    // Preparing again draws the ticks over themselves without clearing.
    window.prepare(QStringLiteral("12-19-2007"));
    // The count doubles from 12 because prepare never clears the strip, and the same lines are
    // simply drawn again.
    EXPECT_EQ(values->linesSinceClear(), 24);
    EXPECT_EQ(window.caption("Label1(0)"), "12-19-2007");
}

TEST_F(RecallWindowTest, LegendAndCaptionsForTheRecallPass)
{
    window.prepare(QStringLiteral("12-18-2007"));
    window.setLegendCaption(3, QStringLiteral("3 \u00A31.29"));
    auto* line = control<QLabel>("Label1(19)");
    EXPECT_EQ(line->text(), "3 \u00A31.29");
    EXPECT_EQ(line->palette().color(QPalette::WindowText), module.UnitColours[3]) << "text colour stays";
    window.setLegendCaption(17, QStringLiteral("x")); // no such line: ignored

    window.setCaption(QStringLiteral("Label8"), QStringLiteral("\u00A312.34"));
    EXPECT_EQ(window.caption("Label8"), "\u00A312.34");
    window.setFileLine(QStringLiteral("Mains11-22-2007.txt"));
    EXPECT_EQ(window.caption("Label2"), "File = Mains11-22-2007.txt");
    // Setting an unknown label does nothing, and reading one gives an empty string, so a misspelt
    // name passes silently in both directions.
    window.setCaption(QStringLiteral("NoSuchLabel"), QStringLiteral("x"));
    EXPECT_EQ(window.caption("NoSuchLabel"), "");

    window.setDateText(1, QStringLiteral("01-05-2008"));
    EXPECT_EQ(window.dateText(1), "01-05-2008");
    window.setCostText(QStringLiteral("12.5"));
    window.setCurrencyText(QStringLiteral("$"));
    EXPECT_EQ(window.costText(), "12.5");
    EXPECT_EQ(window.currencyText(), "$");
    control<QCheckBox>("Continuous")->click();
    EXPECT_FALSE(window.continuous());
}

TEST_F(RecallWindowTest, CursorReadoutFollowsThePointerOverTheTraceBox)
{
    window.show();
    window.prepare(QStringLiteral("12-18-2007"));
    TraceBox* box = window.traceBox();

    // The vertical scale is turned over: height 0 at the top reads as ADC 1100 and height 1100 at
    // the bottom as 0. The readout's 3555W is its own figure, not the 3600 that the top scale
    // label shows for 240 volts.
    movePointer(box, traceBoxPixel(700, 0));
    EXPECT_EQ(readout(), "ADC 1100 | Amps 15A | Watts 3555W");
    movePointer(box, traceBoxPixel(700, 1100));
    EXPECT_EQ(readout(), "ADC 0 | Amps 0A | Watts 0W");

    // Midway: whatever height the pixel stands for, the captions are that height's readout.
    const QPoint mid = traceBoxPixel(700, 550);
    movePointer(box, mid);
    // Rounding to a whole pixel means the height is no longer exactly 550, so the expected text is
    // worked out from that pixel. Comparing with a fixed number would depend on the box's size in
    // pixels.
    const Readout expected = cursorReadout(box->toUser(QPointF(mid)).y(), 240);
    EXPECT_EQ(window.caption("ADClabel"), expected.adc);
    // Keeps the comparison above from passing merely because both sides read zero.
    EXPECT_NE(expected.adc, "ADC 0");

    // The voltage is read at each move.
    module.VoltsRms = 110;
    movePointer(box, traceBoxPixel(700, 0));
    EXPECT_EQ(window.caption("WattsLabel"), "Watts 1624W");
}

// Dragged out of the box with a button held, the box keeps reporting, unclamped, even
// where the pointer is over the bare window.
TEST_F(RecallWindowTest, DragOutOfTheTraceBoxKeepsItsReadout)
{
    window.show();
    TraceBox* box = window.traceBox();
    // 100 units below the bottom edge. The spot falls in a narrow gap between Picture3, which ends
    // at 7575 twips, and Frame2, which starts at 7800; the two assertions stop the test if a
    // change of layout moves it onto a control.
    const QPoint below = traceBoxPixel(500, 1200);
    ASSERT_GT(below.y(), box->height());
    ASSERT_EQ(window.childAt(box->mapTo(&window, below)), nullptr);
    movePointer(box, below, Qt::LeftButton);
    EXPECT_EQ(window.caption("ADClabel"), cursorReadout(box->toUser(QPointF(below)).y(), 240).adc);
    // Amps go below zero with the height, while the watts stay at 0.
    EXPECT_EQ(window.caption("AmpsLabel"), "Amps -1.4A");
    EXPECT_EQ(window.caption("WattsLabel"), "Watts 0W");
}

TEST_F(RecallWindowTest, ReadoutResetsOverTheBareWindowOnly)
{
    window.show();
    TraceBox* box = window.traceBox();
    // Sets a readout other than zero first; without it, a reset could not be told from nothing
    // having happened.
    movePointer(box, traceBoxPixel(700, 0));
    ASSERT_EQ(window.caption("ADClabel"), "ADC 1100");

    // Over a label the move is passed on to the window, but a control lies there.
    QWidget* label = control("Label7");
    movePointer(label, QPoint(5, 5));
    EXPECT_EQ(window.caption("ADClabel"), "ADC 1100");
    // The point 2, 2 is on the frame itself, clear of the option buttons inside it.
    QWidget* frame = control("Frame2");
    movePointer(frame, QPoint(2, 2));
    EXPECT_EQ(window.caption("ADClabel"), "ADC 1100");

    // Between Start and Main nothing stands.
    const QPoint bare = twipsRect(10200, 300, 1, 1).topLeft();
    ASSERT_EQ(window.childAt(bare), nullptr);
    movePointer(&window, bare);
    EXPECT_EQ(readout(), "ADC 0 | Amps 0A | Watts 0W");
}

TEST_F(RecallWindowTest, ScaleSelectionRelabelsThisWindowOnly)
{
    // A scale choice rewrites the captions with a trailing space, which the first captions of most
    // labels lack. Amps are cut, not rounded, to one decimal: valt(3) stands for 900 of 1100,
    // which is 12.27 of 15 amps and shows as 12.2.
    control<QRadioButton>("Option2(1)")->click();
    EXPECT_EQ(window.caption("valt(1)"), "15 ");
    EXPECT_EQ(window.caption("valt(3)"), "12.2 ");
    EXPECT_EQ(window.caption("valt(9)"), "4 ");
    EXPECT_EQ(window.caption("valt(12)"), "0 ");

    // Set directly on the module, without any signal, so the click that follows has to read the
    // voltage afresh. The 1199 at valt(4) is the cut 10.9 amps times 110; uncut amps would give
    // 1200.
    module.VoltsRms = 110;
    control<QRadioButton>("Option2(2)")->click();
    EXPECT_EQ(window.caption("valt(1)"), "1650 ");
    EXPECT_EQ(window.caption("valt(4)"), "1199 ");

    control<QRadioButton>("Option2(0)")->click();
    EXPECT_EQ(window.caption("valt(1)"), "1100 ");
    EXPECT_EQ(window.caption("valt(11)"), "100 ");
    EXPECT_EQ(saves, 0) << "a scale choice is not stored";
    EXPECT_EQ(module.VoltsRms, 110);
}

TEST_F(RecallWindowTest, VoltageSelectionSetsVoltsWritesWattsAndSaves)
{
    // "ADC" stays selected, yet the labels show Watts for the new voltage.
    control<QRadioButton>("Option3(1)")->click();
    EXPECT_EQ(module.VoltsRms, 110);
    EXPECT_EQ(window.caption("valt(1)"), "1650 ");
    EXPECT_EQ(window.caption("valt(4)"), "1199 ");
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(control<QRadioButton>("Option2(0)")->isChecked());

    // Going back to 240 volts counts as a second change and is saved again.
    control<QRadioButton>("Option3(0)")->click();
    EXPECT_EQ(module.VoltsRms, 240);
    EXPECT_EQ(window.caption("valt(1)"), "3600 ");
    EXPECT_EQ(saves, 2);

    // The main window's scale choice writes these labels too.
    window.writeScaleCaptions(Scale::Amps, 240);
    EXPECT_EQ(window.caption("valt(8)"), "5.4 ");
}

TEST_F(RecallWindowTest, LoadedVoltageSelectsLikeAClickOnlyWhenItChangesTheButton)
{
    // The caption still reads "1100" without the trailing space, which shows that the labels were
    // not rewritten.
    window.selectVoltageButton(0); // already selected: nothing runs
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(window.caption("valt(1)"), "1100");

    // Selecting another button from code has the same effects as a click, including the settings
    // signal, so loading a stored 110 volts causes one save. Repeating the call changes nothing.
    window.selectVoltageButton(1);
    EXPECT_TRUE(control<QRadioButton>("Option3(1)")->isChecked());
    EXPECT_EQ(module.VoltsRms, 110);
    EXPECT_EQ(window.caption("valt(1)"), "1650 ");
    EXPECT_EQ(saves, 1);
    window.selectVoltageButton(1);
    EXPECT_EQ(saves, 1);
}

TEST_F(RecallWindowTest, TraceDrawingSurvivesHideAndShow)
{
    window.showRecall();
    window.prepare(QStringLiteral("12-18-2007"));
    window.traceBox()->drawLine(QPointF(0, 550), QPointF(1440, 550), Qt::blue);
    // In widget coordinates, border included, because grab further down renders the whole box. It
    // is taken before the hiding, so it relies on the box having the same size when shown again.
    const QPoint onLine = traceBoxPixel(720, 550);

    control<QPushButton>("ExitIt")->click();
    ASSERT_FALSE(window.isVisible());
    window.showRecall();

    // What the box paints, not only what it holds.
    EXPECT_TRUE(colourNear(window.traceBox()->grab().toImage(), onLine, Qt::blue));
    EXPECT_TRUE(colourNear(control("Picture3")->grab().toImage(), control<TraceBox>("Picture3")->toPixel({720, 50}),
                           Qt::black));
}

// With CORVANE_SCREENSHOT_DIR set, writes the prepared window as recall-window.png there,
// to be looked at; otherwise skipped.
TEST_F(RecallWindowTest, Screenshot)
{
    const QString folder = qEnvironmentVariable("CORVANE_SCREENSHOT_DIR");
    // The skip macro returns from the test, so nothing below runs without a folder.
    if (folder.isEmpty())
        GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
    window.resize(twipsToPixels(11880), twipsToPixels(8595));
    window.show();
    window.prepare(QStringLiteral("12-18-2007"));
    window.setFileLine(QStringLiteral("Mains12-18-2007.txt"));
    control<QCheckBox>("Check1")->click();
    // Draws a sawtooth that climbs from 800 to 510 and falls back to 800 at each multiple of 300.
    // Every tooth takes the next colour, units 1 to 5 over the full width.
    for (int x = 0; x < 1440; x += 10)
        window.traceBox()->drawLine(QPointF(x, 800 - (x % 300)), QPointF(x + 10, 800 - ((x + 10) % 300)),
                                    module.unitColour(1 + (x / 300) % 15));
    window.setLegendCaption(3, QStringLiteral("3 \u00A31.29"));
    window.setCaption(QStringLiteral("Label8"), QStringLiteral("\u00A312.34"));
    // Gives the readout captions something to show in the picture.
    movePointer(window.traceBox(), traceBoxPixel(700, 1000));
    const QString path = QDir(folder).filePath(QStringLiteral("recall-window.png"));
    // The format follows from the .png ending. The folder is not created here, so one that doesn't
    // exist makes the save fail, and the test with it.
    ASSERT_TRUE(window.grab().save(path));
    std::printf("screenshot: %s\n", qPrintable(path));
}
