/*
 * Connects the recall window's controls to the values a recall pass reads and to the signals that
 * ask for work elsewhere. The constructor builds the widgets and then wires them; prepare sets
 * coordinates, legend and tick strips for a given day. The unit ticks, cost text and Continuous
 * box are copied into kept members with a change counter, so a pass need not query the widgets.
 * Scale and voltage choices rewrite the twelve scale labels; the voltage choice also stores its
 * value in the shared CorvaneModule and asks for a save.
 */
#include "ui/RecallWindow.h"

#include "core/CorvaneModule.h"
#include "core/NumberText.h"
#include "ui/CaptionButton.h"
#include "ui/TraceBox.h"
#include "ui/Twips.h"
#include "ui/UiFonts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>

namespace corvane {

// With left 2160 and width 9600 the base is 2000 and the step 2400, which gives 2000, 4400, 6800,
// 9200 and, after the last is pulled back, 11560.
std::array<int, 5> hourLabelLefts(double boxLeftTwips, double boxWidthTwips)
{
    const auto base = std::int64_t(roundHalfEven(boxLeftTwips)) - 160;
    const std::int64_t step = intDiv(std::int64_t(roundHalfEven(boxWidthTwips)), 4);
    std::array<int, 5> lefts{};
    for (int i = 0; i < 5; ++i)
        lefts[i] = int(base + i * step);
    lefts[4] -= 40;
    return lefts;
}

RecallWindow::RecallWindow(CorvaneModule& module, QWidget* parent) : QWidget(parent), m_module(module)
{
    setObjectName(QStringLiteral("CorvaneRecall"));
    setWindowTitle(QStringLiteral("Corvane Recalll"));
    setFont(plainFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Colour::LightGrey);
    setPalette(pal);
    setAutoFillBackground(true);
    // Pointer movement over the bare window resets the readout.
    setMouseTracking(true);
    // The size the window was drawn at, for when it is restored from maximised.
    resize(twipsToPixels(11880), twipsToPixels(8595));

    buildTopArea();
    buildLegend();
    buildTraceArea();
    buildBottomRows();
    // Must stay last: it connects widgets whose pointers start as null and copies the first cost
    // text and Continuous state out of them.
    wire();
}

void RecallWindow::wire()
{
    connect(m_startIt, &QPushButton::clicked, this, &RecallWindow::startClicked);
    connect(m_exitIt, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_saveDates, &QPushButton::clicked, this, &RecallWindow::requestSave);
    connect(m_command1, &QPushButton::clicked, this, &RecallWindow::requestSave);
    connect(m_check1, &QCheckBox::toggled, m_list1, &QWidget::setVisible);
    // A recall pass asks for the ticks and the cost at every record; asking the list and the
    // box each time would cost more than drawing the record, so their answers are kept.
    connect(m_list1, &QListWidget::itemChanged, this, &RecallWindow::keepTicks);
    connect(m_kwHrCost, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_costKept = text;
        ++m_controlsChanges;
    });
    // textChanged tells of later edits only, so the text already in the box is taken here;
    // otherwise costText would answer empty until the first edit.
    m_costKept = m_kwHrCost->text();
    connect(m_continuous, &QCheckBox::toggled, this, [this](bool ticked) {
        m_continuousKept = ticked;
        ++m_controlsChanges;
    });
    m_continuousKept = m_continuous->isChecked();
    // idClicked comes from a click and not from setChecked, so a button chosen in code runs none
    // of these three handlers.
    connect(m_dateGroup, &QButtonGroup::idClicked, this, [this] { emit dateModeClicked(); });
    connect(m_scaleGroup, &QButtonGroup::idClicked, this, [this] { runScaleSelection(); });
    connect(m_voltageGroup, &QButtonGroup::idClicked, this, [this] { runVoltageSelection(); });
    // VoltsRms is read at each movement, so a new voltage shows in the readout from the next move
    // on.
    connect(m_picture1, &TraceBox::pointerMoved, this,
            [this](QPointF user) { showReadout(cursorReadout(user.y(), m_module.VoltsRms)); });
}

void RecallWindow::showRecall()
{
    showMaximized();
    raise();
    activateWindow();
}

void RecallWindow::prepare(const QString& today)
{
    // The scales come before the ticks, because the drawLine calls further down give their points
    // in these units.
    m_picture1->setUserScale(kTraceWidth, kRecallTraceHeight);
    m_picture2->setUserScale(30, kFullScale);
    m_picture3->setUserScale(kTraceWidth, 100);

    setCaption(QStringLiteral("Label1(0)"), today);

    // Unit numbers in their trace colours; this also clears the costs of the last pass.
    const QColor face = buttonFace();
    // A bare unit number also means "no cost": titledTracePicture counts a unit as costed when its
    // caption differs from that number, so another text here would change the picture's title.
    for (int unit = 1; unit <= 16; ++unit) {
        setLabelColours(m_legend[unit], face, m_module.unitColour(unit));
        m_legend[unit]->setText(numberText(unit));
    }

    // The tops are 580 twips apart, from 750 for the first label to 750 + 580 * 11 = 7130 for the
    // twelfth.
    for (int i = 1; i <= 12; ++i)
        m_valt[i]->setGeometry(twipsRect(1080, 750 + 580 * (i - 1), 615, 255));

    // The strips are not cleared: the ticks land on themselves each time.
    for (int v = 0; v <= 1100; v += 100)
        m_picture2->drawLine(QPointF(0, v), QPointF(30, v), Qt::black);
    // One tick every 60 units from 0 to 1440 makes 25, one for each hour of the day and one for
    // its end.
    for (int x = 0; x <= 1440; x += 60)
        m_picture3->drawLine(QPointF(x, 100), QPointF(x, 0), Qt::black);
    // The tick at 1440 falls on the strip's edge; this one shows inside it.
    m_picture3->drawLine(QPointF(1436, 100), QPointF(1436, 0), Qt::black);

    const std::array<int, 5> lefts = hourLabelLefts(kPicture1.left, kPicture1.width);
    for (int i = 0; i < 5; ++i)
        m_hourLabels[i]->setGeometry(twipsRect(lefts[i], 7560, 375, 255));

    // If the row was unticked, this fires itemChanged and so keepTicks, after which allUnitsTicked
    // answers true. A list not yet filled has no row 0 and is left alone.
    if (QListWidgetItem* all = m_list1->item(0))
        all->setCheckState(Qt::Checked);
}

void RecallWindow::setFileLine(const QString& fileName) { setFileCaption(QStringLiteral("File = ") + fileName); }

void RecallWindow::setFileCaption(const QString& text) { setCaption(QStringLiteral("Label2"), text); }

void RecallWindow::setTotalCaption(const QString& text) { setCaption(QStringLiteral("Label8"), text); }

QLabel* RecallWindow::legendLabel(int unit) const
{
    return unit >= kFirstUnit && unit <= kLastUnit ? m_legend[std::size_t(unit)] : nullptr;
}

std::vector<QWidget*> RecallWindow::pictureParts() const
{
    // tracePicture draws the parts in this order, so a later one covers an earlier one where they
    // overlap. It also dereferences each entry, so none may be null.
    std::vector<QWidget*> parts{m_picture1, m_picture2, m_picture3};
    for (int i = 1; i <= 12; ++i)
        parts.push_back(m_valt[std::size_t(i)]);
    for (QLabel* hour : m_hourLabels)
        parts.push_back(hour);
    return parts;
}

void RecallWindow::fillUnitList(const QStringList& items)
{
    m_list1->clear();
    for (const QString& text : items) {
        auto* item = new QListWidgetItem(text, m_list1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Setting an item's check state already runs keepTicks through itemChanged, but clear does
    // not; with an empty items this call is what drops the old ticks.
    keepTicks();
}

void RecallWindow::keepTicks()
{
    // A row the list lacks counts as unticked, so a shorter list leaves no old tick behind.
    for (int row = 0; row < int(m_ticksKept.size()); ++row) {
        const QListWidgetItem* item = m_list1->item(row);
        m_ticksKept[std::size_t(row)] = item && item->checkState() == Qt::Checked;
    }
    // Counts each run even if no tick differs: whoever compares counts may refresh once too often
    // but does not miss a change.
    ++m_controlsChanges;
}

RecallWindow::DateMode RecallWindow::dateMode() const
{
    for (int i = 0; i < 4; ++i)
        if (m_option1[i]->isChecked())
            return DateMode(i);
    // With no button checked the mode falls back to the current date.
    return CurrentDate;
}

QString RecallWindow::dateText(int index) const
{
    return index >= 0 && index < 4 ? m_text1[index]->text() : QString();
}

void RecallWindow::setDateText(int index, const QString& text)
{
    if (index >= 0 && index < 4)
        m_text1[index]->setText(text);
}

void RecallWindow::setCostText(const QString& text) { m_kwHrCost->setText(text); }
QString RecallWindow::currencyText() const { return m_currency->text(); }
void RecallWindow::setCurrencyText(const QString& text) { m_currency->setText(text); }

void RecallWindow::setLegendCaption(int unit, const QString& caption)
{
    if (unit < 1 || unit > 16)
        return;
    QLabel* line = m_legend[unit];
    // setLabelColours takes both colours, so the line's own text colour is read back and passed in
    // again; legendColour later reads the unit's colour from this same palette.
    setLabelColours(line, buttonFace(), line->palette().color(QPalette::WindowText));
    line->setText(caption);
}

QString RecallWindow::legendCaption(int unit) const
{
    return unit >= 1 && unit <= 15 ? m_legend[std::size_t(unit)]->text() : QString();
}

QColor RecallWindow::legendColour(int unit) const
{
    return unit >= 1 && unit <= 15 ? m_legend[std::size_t(unit)]->palette().color(QPalette::WindowText) : QColor();
}

void RecallWindow::setLegendTip(int unit, const QString& tip)
{
    if (unit >= 1 && unit <= 15)
        m_legend[std::size_t(unit)]->setToolTip(tip);
}

QString RecallWindow::legendTip(int unit) const
{
    return unit >= 1 && unit <= 15 ? m_legend[std::size_t(unit)]->toolTip() : QString();
}

void RecallWindow::setTotalTip(const QString& tip) { m_labels.value(QStringLiteral("Label8"))->setToolTip(tip); }

QString RecallWindow::totalTip() const { return m_labels.value(QStringLiteral("Label8"))->toolTip(); }

void RecallWindow::setCaption(const QString& controlName, const QString& text)
{
    // A name that is not in the hash gives null here and adds no entry.
    if (QLabel* target = m_labels.value(controlName))
        target->setText(text);
}

QString RecallWindow::caption(const QString& controlName) const
{
    const QLabel* target = m_labels.value(controlName);
    return target ? target->text() : QString();
}

void RecallWindow::writeScaleCaptions(Scale scale, double voltsRms)
{
    for (int i = 1; i <= 12; ++i)
        m_valt[i]->setText(scaleCaption(scale, i, voltsRms));
}

void RecallWindow::selectVoltageButton(int index)
{
    // Loading a voltage that is already selected must not rewrite the file. With 240 V selected,
    // index 0 returns here, while index 1 checks its button, sets VoltsRms to 110, relabels the
    // scale and emits settingsChanged.
    if (index < 0 || index > 1 || m_option3[index]->isChecked())
        return;
    m_option3[index]->setChecked(true);
    runVoltageSelection();
}

void RecallWindow::runScaleSelection()
{
    // The order must match the buttons in m_option2, since the checked button's index picks the
    // scale. With none checked the captions stay as they are.
    static constexpr Scale scales[3] = {Scale::Adc, Scale::Amps, Scale::Watts};
    for (int i = 0; i < 3; ++i) {
        if (m_option2[i]->isChecked()) {
            writeScaleCaptions(scales[i], m_module.VoltsRms);
            return;
        }
    }
}

void RecallWindow::runVoltageSelection()
{
    // If neither button is checked, VoltsRms keeps its value and the captions are written for
    // that.
    if (m_option3[0]->isChecked())
        m_module.VoltsRms = 240;
    else if (m_option3[1]->isChecked())
        m_module.VoltsRms = 110;
    // Watts whichever scale is chosen: the new voltage is what the user wants to see.
    writeScaleCaptions(Scale::Watts, m_module.VoltsRms);
    // Comes after VoltsRms is stored, so that a save made directly from the signal writes the new
    // voltage.
    requestSave();
}

void RecallWindow::requestSave()
{
    emit settingsChanged();
}

void RecallWindow::showReadout(const Readout& readout)
{
    m_adcLabel->setText(readout.adc);
    m_ampsLabel->setText(readout.amps);
    m_wattsLabel->setText(readout.watts);
}

void RecallWindow::closeEvent(QCloseEvent* event)
{
    // The close box is not the way back to the main window ("Main" is): it ends the program.
    event->accept();
    // Hiding the window through m_exitIt sends no close event, so that way out does not end the
    // program.
    emit endRequested();
}

void RecallWindow::mouseMoveEvent(QMouseEvent* event)
{
    // Moves over a control reach here too once the control has passed them on; only
    // the bare window resets the readout.
    if (!childAt(event->position().toPoint()))
        showReadout(readoutReset());
    QWidget::mouseMoveEvent(event);
}

} // namespace corvane
