// The recall window's controls, placed as the window was drawn (twips).
#include "ui/RecallWindow.h"

#include "core/NumberText.h"
#include "ui/CaptionButton.h"
#include "ui/Controls.h"
#include "ui/TraceBox.h"
#include "ui/Twips.h"
#include "ui/UiFonts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

namespace corvane {

namespace {

// Option buttons and check boxes paint their own button-face back colour, as the
// window's controls do, rather than showing the grey of whatever they stand on.
void paintButtonFace(QWidget* control, const QColor& face)
{
    // Works on a copy of the control's own palette, so the roles not set here keep their colours.
    QPalette pal = control->palette();
    // Window is the role auto-fill paints with, so the face colour goes there and not under
    // Button.
    pal.setColor(QPalette::Window, face);
    control->setPalette(pal);
    // Without this a child widget lets its parent's pixels show behind it, and the colour set
    // above would not be painted there.
    control->setAutoFillBackground(true);
}

} // namespace

// Read from the window's own palette at the moment of the call; the builders then pass the colour
// on by value.
QColor RecallWindow::buttonFace() const { return palette().color(QPalette::Button); }

// Makes one label, placed in twips, and files it in m_labels under its name. The builders below
// make their labels through here, so those whose returned pointer they drop, such as Label2,
// Label7 and Label8, can still be reached by name.
QLabel* RecallWindow::label(const QString& name, const QString& text, double left, double top, double width,
                            double height, const QColor& background, bool bold, Qt::Alignment align,
                            const QString& tooltip)
{
    LabelStyle style;
    style.background = background;
    style.bold = bold;
    style.align = align;
    style.tooltip = tooltip;
    QLabel* made = makeLabel(this, name, text, {left, top, width, height}, style);
    m_labels.insert(name, made);
    return made;
}

// Creation order matters here: siblings made later stand above earlier ones, and some places
// overlap slightly. The three stacked date options, for example, step 240 twips but are 255 high,
// so each covers the last 15 of the one above.
void RecallWindow::buildTopArea()
{
    const QColor face = buttonFace();

    m_saveDates = makeButton(this, QStringLiteral("SaveDates"), QStringLiteral("Save Dates"), Colour::Yellow,
                             {120, 120, 855, 495});

    // Made before the date boxes so that they stand over it, as drawn.
    label(QStringLiteral("Label1(0)"), QString(), 3000, 0, 2415, 255, {}, false);

    struct OptionLayout {
        const char* text;
        Place place;
        const char* tooltip;
    };
    // A row's index is both its slot in m_option1 and its button id, so reordering rows changes
    // what an id stands for. The first three stack at left 1080; the fourth stands at 3000, over
    // Label1(0) and to the left of its date box at 4440.
    const OptionLayout options[4] = {
        {"Display Current Date", {1080, 0, 1815, 255}, "Selects display of file having today's date"},
        {"Display From-To", {1080, 240, 1815, 255}, "Selects display of files having dates between stated dates"},
        {"Display Since", {1080, 480, 1815, 255}, "Selects display of files having dates since stated date"},
        {"Selected Date", {3000, 0, 1335, 255}, "Selects display of file having selected date"},
    };
    // A button group is exclusive by default, so checking one option unchecks the others. The
    // window owns the group as its parent; the group does not own its buttons.
    m_dateGroup = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        m_option1[i] = makeOption(this, indexedName(QStringLiteral("Option1"), i), QString::fromUtf8(options[i].text),
                                  options[i].place, QString::fromUtf8(options[i].tooltip));
        paintButtonFace(m_option1[i], face);
        m_dateGroup->addButton(m_option1[i], i);
    }
    // CurrentDate serves as an array index here, so its value has to match the current-date row of
    // the table above.
    m_option1[CurrentDate]->setChecked(true);

    struct BoxLayout {
        const char* text;
        Place place;
        const char* tooltip;
    };
    // Order carries meaning: from, to, since and selected go into m_text1[0] to [3], and
    // RecallWindowView::dateBoxes() asks the window for its date texts by the numbers 0 to 3. The
    // starting texts also show the format the tooltips refer to, month first.
    const BoxLayout boxes[4] = {
        {"11-22-2007", {3000, 240, 1335, 285}, "enter \"from\" date in format shown"},
        {"12-02-2007", {4440, 240, 1335, 285}, "enter \"to\" date in format shown"},
        {"12-01-2007", {3000, 480, 1335, 285}, "enter \"since\" date in format shown"},
        {"12-01-2007", {4440, 0, 1335, 285}, "enter selected date in format shown"},
    };
    // These come after Label1(0), which reaches from 3000 to 5415 and so runs beneath the
    // selected-date box at 4440.
    for (int i = 0; i < 4; ++i)
        m_text1[i] = makeTextBox(this, indexedName(QStringLiteral("Text1"), i), QString::fromUtf8(boxes[i].text),
                                 boxes[i].place, QString::fromUtf8(boxes[i].tooltip));

    label(QStringLiteral("Label2"), QStringLiteral("File ="), 6000, 0, 1935, 255, Colour::Cyan, false, Qt::AlignHCenter,
          QStringLiteral("Shows file name currently being processed"));

    m_check1 = makeCheck(this, QStringLiteral("Check1"), QStringLiteral("Select Units to show"), {6000, 240, 1935, 255},
                         QStringLiteral("Allows selection of units to be processed"));
    paintButtonFace(m_check1, face);
    m_continuous = makeCheck(this, QStringLiteral("Continuous"), QStringLiteral("Continuous Waveform"),
                             {6000, 480, 1935, 255}, QStringLiteral("When ticked displays files as a continuous trace"));
    paintButtonFace(m_continuous, face);
    m_continuous->setChecked(true);

    m_startIt = makeButton(this, QStringLiteral("StartIt"), QStringLiteral("Start"), Colour::Green, {8520, 120, 735, 495},
                           QStringLiteral("Starts display of selected file(s)"));
    m_exitIt = makeButton(this, QStringLiteral("ExitIt"), QStringLiteral("Main"), Colour::Green, {11040, 120, 735, 495});
}

void RecallWindow::buildLegend()
{
    label(QStringLiteral("Label4"), QStringLiteral("Cost"), 120, 1200, 855, 255, Colour::Cyan, true, Qt::AlignHCenter,
          QStringLiteral("Cost of watts for display unit selected "));
    // m_legend is indexed by unit number from 1, so it needs 17 slots and slot 0 is not filled
    // here.
    for (int unit = 1; unit <= 16; ++unit) {
        // The legend continues the Label1 numbering, in which unit 1 is index 17. Unit 1 stands at
        // top 1440 and unit 16, index 32, at 1440 + 240 * 15 = 5040, so the column ends at 5295,
        // clear of the Total label at 5520.
        const int index = 16 + unit;
        m_legend[unit] = label(indexedName(QStringLiteral("Label1"), index), numberText(unit), 0,
                               1440 + 240 * (index - 17), 1095, 255, Colour::Yellow, true);
    }
    label(QStringLiteral("Label7"), QStringLiteral("Total"), 0, 5520, 1095, 255, Colour::Cyan, true, Qt::AlignHCenter);
    label(QStringLiteral("Label8"), QString(), 0, 5760, 1095, 255, Colour::Cyan, true, Qt::AlignHCenter);
}

void RecallWindow::buildTraceArea()
{
    const QColor face = buttonFace();

    // The tops are listed rather than computed because the steps are uneven: 600 twips from the
    // first to the second, then 480, then 600 again.
    static constexpr int createdTops[12] = {840, 1440, 1920, 2520, 3120, 3720, 4320, 4920, 5400, 5880, 6360, 6840};
    for (int i = 1; i <= 12; ++i) {
        // The scale counts down the window: i = 1 gives 1100, i = 11 gives 100, and the last is a
        // fixed zero with a trailing space. The tops are indexed from 0, hence i - 1 below.
        const QString text = i == 12 ? QStringLiteral("0 ") : numberText(100 * (12 - i));
        m_valt[i] = label(indexedName(QStringLiteral("valt"), i), text, 1080, createdTops[i - 1], 615, 255,
                          i == 1 ? Colour::LightGrey : QColor(), true);
    }

    m_picture2 = new TraceBox(30, kFullScale, true, this);
    m_picture2->setObjectName(QStringLiteral("Picture2"));
    m_picture2->setGeometry(twipsRect(1680, 840, 495, 6375));
    // setBackground() clears the box, which sizes its image from the current geometry. That is why
    // the geometry is set first; the other way round, the image would be built at the default size
    // and then rebuilt. It also wipes earlier drawing, so it belongs before the first line.
    m_picture2->setBackground(face);

    m_picture1 = new TraceBox(kTraceWidth, kRecallTraceHeight, true, this);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setGeometry(twipsRect(kPicture1.left, kPicture1.top, kPicture1.width, kPicture1.height));
    m_picture1->setBackground(Colour::LightGrey);
    // Its pointer moves are its own: dragged out of it, the box goes on reporting and the
    // window underneath must not reset the readout it shows.
    m_picture1->setAttribute(Qt::WA_NoMousePropagation);

    // Has the same user width as Picture1, so an x value falls at the same fraction of the inside
    // width in both. It has no border, so its drawing fills the whole widget.
    m_picture3 = new TraceBox(kTraceWidth, 100, false, this);
    m_picture3->setObjectName(QStringLiteral("Picture3"));
    m_picture3->setGeometry(twipsRect(2160, 7320, 9615, 255));
    m_picture3->setBackground(face);

    // Uneven again, with gaps of 1920, 2040, 1560 and 1320 twips, so these are not computed from
    // the hour.
    static constexpr int createdLefts[5] = {4560, 6480, 8520, 10080, 11400};
    static const char* const hours[5] = {"0", "6", "12", "18", "24"};
    for (int i = 0; i < 5; ++i)
        m_hourLabels[i] = label(indexedName(QStringLiteral("Label3"), i), QString::fromLatin1(hours[i]),
                                createdLefts[i], 7560, 375, 255, {}, true, Qt::AlignHCenter);
    label(QStringLiteral("Label17"), QStringLiteral("Hours"), 6600, 7800, 855, 375, {}, true, Qt::AlignHCenter);

    // The unit list opens over the trace box, so it is made after it.
    m_list1 = new QListWidget(this);
    m_list1->setObjectName(QStringLiteral("List1"));
    m_list1->setGeometry(twipsRect(5760, 960, 1095, 3660));
    m_list1->setFont(plainFont());
    // A child that is not explicitly hidden would appear together with the window.
    m_list1->hide();
}

void RecallWindow::buildBottomRows()
{
    const QColor face = buttonFace();

    // The three readouts end at 1575, 15 twips past the left edge of Frame1, which is made later
    // and so covers the overlap.
    m_adcLabel = label(QStringLiteral("ADClabel"), QStringLiteral("ADC"), 120, 7560, 1455, 255, {}, true, Qt::AlignLeft,
                       QStringLiteral("ADC value at screen position of mouse cursor"));
    m_ampsLabel = label(QStringLiteral("AmpsLabel"), QStringLiteral("Amps"), 120, 7800, 1455, 255, {}, true,
                        Qt::AlignLeft, QStringLiteral("Amps value at screen position of mouse cursor"));
    m_wattsLabel = label(QStringLiteral("WattsLabel"), QStringLiteral("Watts"), 120, 8040, 1455, 255, {}, true,
                         Qt::AlignLeft, QStringLiteral("Wattsc value at screen position of mouse cursor"));

    // The scale options are children of this frame, so their places count from its corner: Amps at
    // left 840 stands at 1560 + 840 = 2400 in the window. The last option ends at 1560 + 735 =
    // 2295, exactly the frame's width.
    QWidget* frame1 = makeFrame(this, QStringLiteral("Frame1"), {1560, 7800, 2295, 495}, face);
    const struct {
        const char* text;
        double left;
        const char* tooltip;
    } scales[3] = {
        {"ADC", 120, "Displays ADC scale"},
        {"Amps", 840, "Displays Amps scale"},
        {"Watts", 1560, "Display Watts scale"},
    };
    // Ids follow the rows: 0 is ADC, 1 Amps, 2 Watts. Having its own group keeps this choice
    // independent of the date mode and the mains voltage.
    m_scaleGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        m_option2[i] = makeOption(frame1, indexedName(QStringLiteral("Option2"), i), QString::fromLatin1(scales[i].text),
                                  {scales[i].left, 240, 735, 195}, QString::fromLatin1(scales[i].tooltip));
        paintButtonFace(m_option2[i], face);
        m_scaleGroup->addButton(m_option2[i], i);
    }
    m_option2[0]->setChecked(true);

    // The frame is light grey but its options are painted in the button face, so they stand out
    // from it.
    QWidget* frame2 = makeFrame(this, QStringLiteral("Frame2"), {4680, 7800, 1935, 495}, Colour::LightGrey);
    const struct {
        const char* text;
        double left;
        const char* tooltip;
    } volts[2] = {
        {"240V", 240, "Select 240VAC mains supply"},
        {"110V", 960, "Select 110VAC mains supply"},
    };
    // Id 0 is 240V and id 1 is 110V; the first is checked below as the starting choice.
    m_voltageGroup = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        m_option3[i] = makeOption(frame2, indexedName(QStringLiteral("Option3"), i), QString::fromLatin1(volts[i].text),
                                  {volts[i].left, 240, 735, 255}, QString::fromLatin1(volts[i].tooltip));
        paintButtonFace(m_option3[i], face);
        m_voltageGroup->addButton(m_option3[i], i);
    }
    m_option3[0]->setChecked(true);

    label(QStringLiteral("Label5"), QStringLiteral("Cost per kW/Hr"), 8640, 7800, 1215, 255, Colour::Yellow, false,
          Qt::AlignLeft, QStringLiteral("Cost per kW/Hr"));
    label(QStringLiteral("Label6"), QStringLiteral("Currency Unit"), 8640, 8040, 1215, 255, Colour::Yellow, false,
          Qt::AlignLeft, QStringLiteral("Currency symbol or letter prefix"));
    // This box is 285 high and the currency box starts 240 lower, so the two overlap by 45 twips
    // and the currency box, made later, lies on top.
    m_kwHrCost = makeTextBox(this, QStringLiteral("KwHrCost"), QStringLiteral("1"), {9840, 7800, 615, 285},
                             QStringLiteral("Enter cost of electricity units (kW/Hr) (e.g. in pence)"));
    // The pound sign is written as an escape, so the literal does not depend on the encoding of
    // the source file.
    m_currency = makeTextBox(this, QStringLiteral("Currency"), QStringLiteral("\u00A3"), {9840, 8040, 615, 285},
                             QStringLiteral("Enter currency symbol or letter to be shown"));
    m_command1 = makeButton(this, QStringLiteral("Command1"), QStringLiteral(" Save Cost "), Colour::Green,
                            {10440, 7800, 735, 495}, QStringLiteral("Click to save cost & symbol/letter"));
}

} // namespace corvane
