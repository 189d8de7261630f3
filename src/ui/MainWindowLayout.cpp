// The controls of CorvaneMain as the window is created: places in twips, captions,
// colours, fonts and tooltips.
#include "ui/CaptionButton.h"
#include "ui/Controls.h"
#include "ui/MainWindow.h"
#include "ui/TraceBox.h"
#include "ui/Twips.h"
#include "ui/UiFonts.h"

#include <QButtonGroup>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include "ui/VerticalBar.h"

#include <QProgressBar>
#include <QRadioButton>

namespace corvane {

namespace {

const QString kForInformation = QStringLiteral("For information only");
const QString kLastInput = QStringLiteral("Shows value at last input");

// Callers that pass {} as background hand over an invalid QColor, which is not the same as black;
// isValid() on the style's background tells the two apart.
LabelStyle bold(const QColor& background, Qt::Alignment align = Qt::AlignLeft, const QString& tooltip = {})
{
    LabelStyle style;
    style.background = background;
    style.bold = true;
    style.align = align;
    style.tooltip = tooltip;
    return style;
}

// The group becomes a child of owner and is deleted with it. A QButtonGroup is exclusive by
// default, so checking one button unchecks the others in the list.
QButtonGroup* groupOf(QWidget* owner, std::initializer_list<QRadioButton*> buttons)
{
    auto* group = new QButtonGroup(owner);
    int id = 0;
    // Ids are given explicitly from 0 in list order, so a button's id equals its index in the
    // member array and in its control name; without them Qt would assign negative ids. Keep the
    // lists below in index order.
    for (QRadioButton* b : buttons)
        group->addButton(b, id++);
    return group;
}

} // namespace

// Buttons, options and the text box are kept in members, while the labels made here are reached
// later by control name, so those name strings must stay as other code asks for them. Places are
// left, top, width and height in twips.
void MainWindow::buildTopRow()
{
    m_setZero = makeButton(this, "SetZero", "Set Zero", Colour::Cyan, {120, 0, 615, 495},
                           "When input to ADC represents zero, click this to set bias for zero");
    makeLabel(this, "BiasVal", "Bias 0", {840, 0, 1335, 255},
              bold(Colour::Cyan, Qt::AlignHCenter, "Value used for adjusting bias for zero display"));
    makeLabel(this, "Multiplier", "Mult x 1", {840, 240, 1335, 255},
              bold(Colour::Cyan, Qt::AlignHCenter, "Multiplier value related to selected Ref Wattage display"));
    makeLabel(this, "Label2", "W Ref", {2280, 0, 975, 255},
              bold(Colour::Cyan, Qt::AlignHCenter, "Set ref Wattage value into box below"));
    m_refText = makeTextBox(this, "RefText", "60", {2280, 240, 975, 285}, "Set ref Wattage value into this box");
    m_setMult = makeButton(this, "SetMult", "Set Mult", Colour::Cyan, {3360, 0, 615, 495},
                           "When input to ADC represents ref Watts, click this to set bias for same Wattage display");
    m_startIt = makeButton(this, "StartIt", "Start", Colour::Green, {4320, 0, 735, 495}, "Start data inut");
    m_stopIt = makeButton(this, "StopIt", "Stop", Colour::Red, {4320, 0, 735, 495}, "End data input");
    // Stop occupies exactly the place of Start, so just one of the two may show. Hiding it here
    // gives the Idle state; an explicitly hidden child stays hidden when the window itself is
    // shown. setRunningState swaps the two later.
    m_stopIt->setVisible(false);

    QWidget* frame1 = makeFrame(this, "Frame1", {5280, 0, 2295, 495});
    // Places inside a frame count from the frame's corner: left 120 here is 5280 + 120 = 5400 in
    // the window. The last option ends at 1560 + 735 = 2295, the full width of Frame1.
    m_option2[0] = makeOption(frame1, indexedName("Option2", 0), "ADC", {120, 240, 735, 195}, "Show ADC scale");
    m_option2[1] = makeOption(frame1, indexedName("Option2", 1), "Amps", {840, 240, 735, 195}, "Show Amps scale");
    m_option2[2] = makeOption(frame1, indexedName("Option2", 2), "Watts", {1560, 240, 735, 195}, "Show Watts scale");
    // The initial choice has to agree with the scale as it is built: Label16 reads ADC and the
    // valt captions run from 1100 to 0.
    m_option2[0]->setChecked(true);
    m_scaleGroup = groupOf(frame1, {m_option2[0], m_option2[1], m_option2[2]});

    QWidget* frame2 = makeFrame(this, "Frame2", {7800, 0, 1455, 495}, Colour::LightGrey);
    m_option3[0] = makeOption(frame2, indexedName("Option3", 0), "240V", {0, 240, 735, 255}, "Set for 240VAC");
    m_option3[1] = makeOption(frame2, indexedName("Option3", 1), "110V", {720, 240, 735, 255}, "Set for 110VAC");
    m_option3[0]->setChecked(true);
    m_voltageGroup = groupOf(frame2, {m_option3[0], m_option3[1]});

    // The port buttons lie on the window itself, a group of their own outside both frames.
    m_portUsed[0] = makeOption(this, indexedName("PortUsed", 0), "Com 1", {9240, 0, 855, 255},
                               "Select for serial port COM 1");
    m_portUsed[1] = makeOption(this, indexedName("PortUsed", 1), "Com 2", {9240, 240, 855, 255},
                               "Select for serial port COM 2");
    // Index 1 is Com 2, the initial port; choosePort counts ports from 1, so its argument is one
    // more than the index here.
    m_portUsed[1]->setChecked(true);
    m_portGroup = groupOf(this, {m_portUsed[0], m_portUsed[1]});

    m_recall = makeButton(this, "Recall", "Recall", Colour::Green, {10320, 0, 855, 495},
                          "Display screen for showng recorded values");
    m_unload = makeButton(this, "Unload", "Quit", Colour::Red, {11280, 0, 615, 495}, "Click to quit program");
}

// A unit has two lines: its time in Label1(unit) and its reading in Label1(16 + unit). Unit 3, for
// example, has Label1(3) at top 720 + 240 * 2 = 1200 and Label1(19) at 4680 + 240 * 2 = 5160, both
// captioned 3 at first. Lines are 255 high at a pitch of 240, so neighbours overlap by 15 twips
// and leave no gap.
void MainWindow::buildLegend()
{
    // Label1(0) lies exactly under Label1(1); made first so that unit 1's line stays on top.
    // The array has no element 16.
    makeLabel(this, indexedName("Label1", 0), "0", {0, 720, 1215, 255}, bold(Colour::Yellow, Qt::AlignHCenter));
    for (int i = 1; i <= 15; ++i)
        makeLabel(this, indexedName("Label1", i), QString::number(i), {0, 720 + 240.0 * (i - 1), 1215, 255},
                  bold(Colour::Yellow, Qt::AlignHCenter));
    for (int i = 17; i <= 31; ++i)
        makeLabel(this, indexedName("Label1", i), QString::number(i - 16), {0, 4680 + 240.0 * (i - 17), 1215, 255},
                  bold(Colour::Yellow, Qt::AlignHCenter));
}

void MainWindow::buildBars()
{
    // Bars are numbered like units, from 1, so m_bars[0] stays null and must not be used.
    for (int i = 1; i <= 15; ++i) {
        auto* bar = new VerticalBar(this);
        bar->setObjectName(indexedName("ProgressBar1", i));
        bar->setGeometry(twipsRect(1440 + 240.0 * (i - 1), 600, 255, 6135));
        bar->setOrientation(Qt::Vertical);
        bar->setInvertedAppearance(false); // fills from the bottom
        bar->setTextVisible(false);
        bar->setRange(0, int(kFullScale));
        bar->setValue(0);
        m_bars[std::size_t(i)] = bar;
    }
    // These labels count from 0 while the bars count from 1: label14(j) stands under bar j + 1
    // with the same left edge and carries that bar's number. Single digits are padded with a blank
    // to two characters.
    for (int j = 0; j <= 14; ++j)
        makeLabel(this, indexedName("label14", j), QString::number(j + 1).rightJustified(2, QLatin1Char(' ')),
                  {1440 + 240.0 * j, 6720, 255, 255}, bold({}));
    makeLabel(this, "Label15", "CHANNEL", {1560, 6960, 3495, 255}, bold({}, Qt::AlignHCenter));
}

void MainWindow::buildScaleAndTraceBox()
{
    // Captions fall by 100 a step: valt(1) is 1100, valt(11) is 100 and valt(12) is 0. The left
    // edges and widths differ, but each box ends at 5775 (5160 + 615, 4920 + 855, 5040 + 735), so
    // once applyStartUpLayout right-aligns the captions their digits line up. Change left and
    // width together.
    for (int i = 1; i <= 12; ++i) {
        const double left = i == 1 ? 5160 : i == 11 ? 4920 : 5040;
        const double width = i == 1 ? 615 : i == 11 ? 855 : 735;
        makeLabel(this, indexedName("valt", i), QString::number(100 * (12 - i)),
                  {left, 500 + 550.0 * (i - 1), width, 255}, bold({}));
    }
    makeLabel(this, "Label16", "ADC", {5040, 6840, 735, 255}, bold({}, Qt::AlignHCenter));

    m_picture = new TraceBox(kTraceWidth, kMainTraceHeight, true, this);
    m_picture->setObjectName("Picture1");
    m_picture->setGeometry(twipsRect(5760, 600, 6135, 6675));
    m_picture->setBackground(Colour::LightGrey);
    // The time marker Line1: hidden until acquisition shows it; red reads well on the grey.
    m_picture->setMarker(QLineF(0, 1150, 0, 1150), Colour::Red, 10);
    // The marker's coordinates are the trace box's own drawing units, not twips; y 1150 lies
    // between the zero line at 1100 and the hour ticks that begin at 1175.
    m_picture->setMarkerVisible(false);

    const QString blanks23(23, QLatin1Char(' '));
    const QString blanks20(20, QLatin1Char(' '));
    const QString hourAxis = "0" + blanks23 + "6" + blanks23 + "12" + blanks20 + "18" + blanks20 + "24";
    QLabel* hours = makeLabel(this, "Label18", hourAxis, {5760, 7320, 6135, 255}, bold({}));
    // The hours are spaced with blanks, which puts them under their ticks only with the
    // widths of the face the layout was drawn with: 7 pixels a digit, 4 a blank. Spread
    // this face's characters to the same overall width.
    const int blanks = int(hourAxis.count(QLatin1Char(' ')));
    // The axis has 8 digits and 86 blanks, 94 characters, so the target is 7 * 8 + 4 * 86 = 400
    // pixels. Two-digit hours are followed by 20 blanks instead of 23 to make up for the extra
    // digit. Changing the blanks moves the hours off their ticks.
    const double drawnWidth = 7.0 * double(hourAxis.size() - blanks) + 4.0 * blanks;
    QFont hourFont = hours->font();
    // Measured with the label's own font, since another weight or size has other widths. The
    // result is negative when this face runs wider than 400 pixels, and the characters then move
    // closer together. A shortfall of 47 pixels adds 47 / 94 = 0.5 pixel to each character.
    const double shortfall = drawnWidth - QFontMetricsF(hourFont).horizontalAdvance(hourAxis);
    hourFont.setLetterSpacing(QFont::AbsoluteSpacing, shortfall / double(hourAxis.size()));
    // font() gave a copy, so the spacing takes effect only when the font is set back on the label.
    hours->setFont(hourFont);
    makeLabel(this, "Label17", "Hr", {5400, 7320, 375, 255}, bold({}, Qt::AlignHCenter));
}

void MainWindow::buildBottomRows()
{
    m_clearScreen = makeButton(this, "Command1", "Clear Screen", Colour::Yellow, {1200, 7800, 855, 495},
                               "Clear screen of current waveforms");
    struct Info {
        const char* name;
        const char* text;
        Place place;
    };
    // Two rows of three, at tops 7800 and 8040, with the lower row holding the Sub captions. The
    // texts are only the first ones shown.
    const Info information[] = {
        {"Label5", "Samples = 0", {2040, 7800, 1815, 255}}, {"Label4", "Total = 0", {3840, 7800, 2055, 255}},
        {"Label8", "Average = 0", {5880, 7800, 1815, 255}}, {"Label12", "SubSmpl = 0", {2040, 8040, 1815, 255}},
        {"Label11", "SubTot = 0", {3840, 8040, 2055, 255}}, {"Label13", "SubAv = 0", {5880, 8040, 1815, 255}},
    };
    for (const Info& info : information)
        makeLabel(this, info.name, info.text, info.place, bold(Colour::Green, Qt::AlignLeft, kForInformation));
    makeLabel(this, "Label10", "", {7680, 7800, 2655, 255}, bold(Colour::Cyan, Qt::AlignHCenter, kForInformation));
    makeLabel(this, "Label9", "", {7680, 8040, 2655, 255}, bold(Colour::Cyan, Qt::AlignHCenter, kForInformation));
    makeLabel(this, "ADCLabel", "ADC 0", {10440, 7560, 1575, 255}, bold({}, Qt::AlignLeft, kLastInput));
    makeLabel(this, "AmpsLabel", "Amps 0A", {10440, 7800, 1335, 255}, bold({}, Qt::AlignLeft, kLastInput));
    makeLabel(this, "WattsLabel", "Watts 0W", {10440, 8040, 1455, 255}, bold({}, Qt::AlignLeft, kLastInput));
    // This strip has no tooltip yet because showLineState supplies one along with its text. Its
    // bottom edge, 8400 + 255 = 8655 twips, is the lowest of the controls built here, so the
    // design area must reach at least that far.
    makeLabel(this, "Label3", "", {960, 8400, 5775, 255}, bold(Colour::Cyan, Qt::AlignHCenter));
}

// The colour table comes from the free function, and the corvane:: qualifier is needed: inside the
// class the plain name finds the member swatchColours(), which reports the swatches this method is
// still creating.
void MainWindow::buildSwatches()
{
    // The window definition gives the swatches no visible place; they only hold colours.
    const auto& colours = corvane::swatchColours();
    for (int i = 0; i < 16; ++i) {
        QLabel* swatch = makeLabel(this, indexedName("Label7", i), "", {0, 0, 255, 255});
        setLabelColours(swatch, colours[std::size_t(i)], Qt::black);
        // Without this the swatches would appear with the window, all at its top left corner and
        // overlapping the Set Zero button.
        swatch->setVisible(false);
        m_swatches[std::size_t(i)] = swatch;
    }
}

} // namespace corvane
