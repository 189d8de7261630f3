/*
 * Runs the main window: it shows readings, bars and the trace, and turns clicks into module
 * settings and signals. Labels are looked up by control name once built, and those written at each
 * reading are kept as pointers. Between beginPacketRun() and endPacketRun() live captions and bar
 * levels are held, the last one winning, and then written together; setCaption() and the trace
 * write at once. Start and Stop set the module's StopFlag before they signal, so a listener finds
 * it already changed.
 */
#include "ui/MainWindow.h"

#include "core/NumberText.h"
#include "ui/CaptionButton.h"
#include "ui/Controls.h"
#include "ui/FramePacer.h"
#include "ui/TraceBox.h"
#include "ui/Twips.h"
#include "ui/UiFonts.h"
#include "ui/VerticalBar.h"
#include "ui/WindowPlacement.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace corvane {

namespace {

// The design area, which fits an 800 x 600 screen.
const QSize kDesignSize(twipsToPixels(11910), twipsToPixels(8625));

// What referring to a control array element that does not exist raises.
constexpr int kNoSuchControl = 340;

// Returned rather than thrown, so that each caller's throw stands in its own code and ends that
// path visibly.
RuntimeError noSuchControl(const QString& name)
{
    return RuntimeError(kNoSuchControl, QStringLiteral("Control array element '%1' doesn't exist").arg(name));
}

// The labels of LiveLabel, in its order.
const char* const kLiveLabelNames[] = {"Label4",   "Label11",   "Label5",     "Label8",  "Label12", "Label13",
                                       "ADCLabel", "AmpsLabel", "WattsLabel", "Label10", "Label9"};
// The names are matched to LiveLabel by position alone. A name added or dropped without its
// enumerator stops the build here instead of sending readings to the wrong label.
static_assert(std::size(kLiveLabelNames) == std::size_t(LiveLabel::Minutes) + 1);

} // namespace

QSize MainWindow::designSize() { return kDesignSize; }

MainWindow::MainWindow(CorvaneModule& module, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_module(module)
{
    // -1 marks a bar with no level held; showHeldCaptions() writes levels from 0 up and puts -1
    // back.
    m_heldLevels.fill(-1);
    setObjectName("CorvaneMain");
    setWindowTitle("Corvane Main 15DEC07");
    setFont(plainFont());
    resize(kDesignSize);

    buildTopRow();
    buildLegend();
    buildBars();
    buildScaleAndTraceBox();
    buildBottomRows();
    buildSwatches();
    // The window owns the pacer as its child, so no pointer is kept and nothing here deletes it.
    new FramePacer(this);

    // Has to follow the build steps: a label made after this point would be missing from m_labels,
    // and requireLabel() would throw for its name.
    const QList<QLabel*> labels = findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    for (QLabel* label : labels)
        m_labels.insert(label->objectName(), label);
    // Labels lie beneath the other controls where they overlap (the last bar under the
    // scale labels, the trace box's edge), as drawn-on labels did; among themselves they
    // keep the order they were made in.
    for (auto it = labels.crbegin(); it != labels.crend(); ++it)
        (*it)->lower();
    // The routine writes these at every reading: found once here, not by name each time.
    for (std::size_t i = 0; i < m_liveLabels.size(); ++i)
        m_liveLabels[i] = requireLabel(QString::fromLatin1(kLiveLabelNames[i]));
    // Index 16 is left out, as it is in the caption loops of startCommand() and
    // applyStartUpLayout(); requireLabel() throws for a name that has no label.
    for (int i = 0; i < int(m_legend.size()); ++i)
        if (i != 16)
            m_legend[std::size_t(i)] = requireLabel(indexedName(QStringLiteral("Label1"), i));

    wireControls();
}

MainWindow::~MainWindow() = default;

void MainWindow::wireControls()
{
    connect(m_startIt, &QPushButton::clicked, this, &MainWindow::startCommand);
    connect(m_stopIt, &QPushButton::clicked, this, &MainWindow::stopCommand);
    connect(m_clearScreen, &QPushButton::clicked, this, &MainWindow::clearScreen);
    connect(m_setZero, &QPushButton::clicked, this, &MainWindow::setZeroClicked);
    connect(m_setMult, &QPushButton::clicked, this, &MainWindow::setMultClicked);
    connect(m_recall, &QPushButton::clicked, this, &MainWindow::recallRequested);
    connect(m_unload, &QPushButton::clicked, this, &MainWindow::endProgram);
    connect(m_scaleGroup, &QButtonGroup::idClicked, this, &MainWindow::scaleChosen);
    connect(m_voltageGroup, &QButtonGroup::idClicked, this, &MainWindow::voltageChosen);
    connect(m_portGroup, &QButtonGroup::idClicked, this, &MainWindow::portChosen);
}

// ---- LiveView

void MainWindow::showStopped() { setRunningState(false); }

// Asks about the button relative to this window, so the answer is right even while the window
// itself is hidden.
bool MainWindow::stopButtonVisible() const { return m_stopIt->isVisibleTo(this); }

void MainWindow::showMainWindow()
{
    if (!isVisible())
        showMaximisedFixed();
}

QLabel* MainWindow::requireLabel(const QString& controlName) const
{
    // An unknown name gives a null pointer here, which becomes the control array error instead of
    // reaching a caller.
    QLabel* label = m_labels.value(controlName);
    if (!label)
        throw noSuchControl(controlName);
    return label;
}

void MainWindow::setCaption(const QString& controlName, const QString& text)
{
    QLabel* label = requireLabel(controlName);
    // Written now, so a text held for the label in a packet run would come after it: it goes.
    const auto held = std::find_if(m_heldCaptions.begin(), m_heldCaptions.end(),
                                   [label](const auto& entry) { return entry.first == label; });
    if (held != m_heldCaptions.end())
        m_heldCaptions.erase(held);
    label->setText(text);
}

// Outside a packet run the text is written at once. Within one, each label has at most one entry:
// three readings for the same label leave the third text and cost one setText() at the end.
void MainWindow::showCaption(QLabel* label, const CaptionText& text)
{
    if (!m_inPacketRun) {
        label->setText(text.toString());
        return;
    }
    for (auto& [heldLabel, heldText] : m_heldCaptions) {
        if (heldLabel == label) {
            heldText = text;
            return;
        }
    }
    m_heldCaptions.emplace_back(label, text);
}

void MainWindow::showHeldCaptions()
{
    // Each label is written once with its last text: the one relayout and repaint it needs.
    std::vector<std::pair<QLabel*, CaptionText>> held;
    // The list is emptied before the writing starts, so a text is written once even if this runs
    // again before the run ends, as reportError() can cause.
    held.swap(m_heldCaptions);
    for (const auto& [label, text] : held)
        label->setText(text.toString());
    for (int unit = kFirstUnit; unit <= kLastUnit; ++unit) {
        int& level = m_heldLevels[std::size_t(unit)];
        // Taking the level and storing -1 in one step keeps a later flush from setting an old
        // level again.
        if (level >= 0)
            m_bars[std::size_t(unit)]->setLevel(std::exchange(level, -1));
    }
}

void MainWindow::beginPacketRun() { m_inPacketRun = true; }

void MainWindow::endPacketRun()
{
    // The flag goes first, so captions set from now on are written directly. Runs are not counted:
    // one end closes the run however often it was begun.
    m_inPacketRun = false;
    showHeldCaptions();
}

void MainWindow::showLineState(const QString& brief, const QString& whole)
{
    QLabel* strip = requireLabel(QStringLiteral("Label3"));
    strip->setText(brief);
    strip->setToolTip(whole);
}

void MainWindow::setLabel(LiveLabel label, const CaptionText& text) { showCaption(m_liveLabels[std::size_t(label)], text); }

// A unit has two legend labels, its time at offset 0 and its reading at offset 16: unit 5 uses
// elements 5 and 21. The unit is checked, not the sum, so a bad unit cannot land on another unit's
// label.
QLabel* MainWindow::unitLabel(int unit, int offset) const
{
    if (unit < kFirstUnit || unit > kLastUnit)
        throw noSuchControl(indexedName(QStringLiteral("Label1"), offset + unit));
    return m_legend[std::size_t(offset + unit)];
}

// Unlike unitLabel(), an index out of range gives null here, so callers must test the result.
QRadioButton* MainWindow::portButton(int index) const
{
    return index >= 0 && index < int(m_portUsed.size()) ? m_portUsed[std::size_t(index)] : nullptr;
}

QRadioButton* MainWindow::voltageButton(int index) const
{
    return index >= 0 && index < int(m_option3.size()) ? m_option3[std::size_t(index)] : nullptr;
}

QLabel* MainWindow::legendLabel(int index) const
{
    return index >= 0 && index < int(m_legend.size()) ? m_legend[std::size_t(index)] : nullptr;
}

void MainWindow::setUnitTime(int unit, const QString& text) { showCaption(unitLabel(unit, 0), text); }

void MainWindow::setUnitReading(int unit, const CaptionText& text) { showCaption(unitLabel(unit, 16), text); }

void MainWindow::setBiasCaption(const QString& text) { setCaption(QStringLiteral("BiasVal"), text); }

void MainWindow::setMultiplierCaption(const QString& text) { setCaption(QStringLiteral("Multiplier"), text); }

void MainWindow::setScaleCaption(int index, const QString& text) { setCaption(indexedName(QStringLiteral("valt"), index), text); }

void MainWindow::setScaleName(const QString& text) { setCaption(QStringLiteral("Label16"), text); }

void MainWindow::setBarValue(int unit, double value)
{
    if (unit < kFirstUnit || unit > kLastUnit)
        throw noSuchControl(indexedName("ProgressBar1", unit));
    VerticalBar* bar = m_bars[std::size_t(unit)];
    // Limited while still a double, before the rounding, so a huge value cannot overflow the int.
    // On a bar from 0 to 100, 250.7 gives 100 and 42.5 gives 43.
    const double limited = std::clamp(value, double(bar->minimum()), double(bar->maximum()));
    // Painted with the next frame, and only the rows that changed.
    const int level = int(std::lround(limited));
    if (m_inPacketRun)
        m_heldLevels[std::size_t(unit)] = level;
    else
        bar->setLevel(level);
}

void MainWindow::showTimeMarker() { m_picture->setMarkerVisible(true); }

void MainWindow::moveTimeMarker(double x)
{
    // A level line at height 1150, between the zero line at 1100 and the ticks that begin at 1175,
    // reaching from the left edge to x.
    m_picture->setMarker(QLineF(0, 1150, x, 1150), Colour::Red, 10);
}

void MainWindow::drawTraceLine(QPointF from, QPointF to, Rgb colour) { m_picture->drawRgbLine(from, to, colour); }

void MainWindow::reportError(const RuntimeError& error)
{
    // The message window may be shown over this one at once: the captions first.
    showHeldCaptions();
    emit errorReported(error);
}

void MainWindow::endProgram()
{
    // The end may come in the middle of a packet run; without this the last held readings would
    // not reach the labels.
    showHeldCaptions();
    emit endRequested();
}

// ---- Window commands

void MainWindow::showMaximisedFixed()
{
    // The frame covers the work area, title bar and all, and its size cannot be dragged; the
    // controls keep their places whatever that size is.
    fillWorkAreaFixed(this);
    show();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing by any means ends the program, also while acquisition runs.
    event->accept();
    endProgram();
}

// Start, Recall, Unload and the port buttons show only when stopped, and Stop only when running,
// so the port cannot be switched by a click during a run.
void MainWindow::setRunningState(bool running)
{
    m_startIt->setVisible(!running);
    m_recall->setVisible(!running);
    m_unload->setVisible(!running);
    m_portUsed[0]->setVisible(!running);
    m_portUsed[1]->setVisible(!running);
    m_stopIt->setVisible(running);
}

void MainWindow::startCommand()
{
    setRunningState(true);
    clearScreen();
    // Cleared before startRequested goes out, since a listener called directly would otherwise
    // still find the 1 left by the last Stop.
    m_module.StopFlag = 0;
    // Both label rows go back to their unit numbers, dropping the last run's times and readings.
    // The & 15 folds the second row onto the first: 17 gives 1 and 31 gives 15.
    for (int i = 0; i <= 15; ++i)
        setCaption(indexedName("Label1", i), numberText(i & 15));
    for (int i = 17; i <= 31; ++i)
        setCaption(indexedName("Label1", i), numberText(i & 15));
    emit startRequested();
}

// Only asks for the stop. The buttons stay in their running state until showStopped() is called.
void MainWindow::stopCommand()
{
    m_module.StopFlag = 1;
    emit stopRequested();
}

void MainWindow::clearScreen()
{
    m_picture->clear();
    // Clearing takes the zero line and ticks away with the traces, so they are drawn anew.
    drawZeroLineAndTicks();
}

void MainWindow::drawZeroLineAndTicks()
{
    m_picture->drawLine(QPointF(0, 1100), QPointF(kTraceWidth, 1100), Qt::white);
    // Ticks stand at 0, 60 and so on to 1380, 24 in all; the next, 1440, would pass the limit.
    for (int x = 0; x <= 1400; x += 60)
        m_picture->drawLine(QPointF(x, 1175), QPointF(x, 1200), Qt::black);
}

void MainWindow::styleLegendLabel(int index)
{
    QLabel* legend = requireLabel(indexedName("Label1", index));
    setLabelColours(legend, QColor(), m_module.UnitColours[std::size_t(colourEntryOfUnit(index))]);
    legend->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    legend->setText(numberText(index & 15));
}

// Reads UnitColours and VoltsRms from the module, so these must be set before the call. The scale
// captions start on the Adc scale, whichever scale button is checked.
void MainWindow::applyStartUpLayout()
{
    drawZeroLineAndTicks();
    for (int i = 1; i <= 12; ++i) {
        QLabel* scale = requireLabel(indexedName("valt", i));
        // Only the height changes: caption 1 lies at 500 twips, caption 2 at 1050 and caption 12
        // at 6550.
        scale->move(scale->x(), twipsToPixels(500 + 550.0 * (i - 1)));
    }
    for (int i = 0; i <= 15; ++i)
        styleLegendLabel(i);
    for (int i = 1; i <= 12; ++i) {
        QLabel* scale = requireLabel(indexedName("valt", i));
        scale->setText(scaleCaption(Scale::Adc, i, m_module.VoltsRms));
        scale->setAlignment(Qt::AlignRight | Qt::AlignTop);
    }
    for (int i = 17; i <= 31; ++i)
        styleLegendLabel(i);
}

void MainWindow::portChosen(int index)
{
    // The port is not reopened here; the next Start opens the chosen one.
    m_module.ComPort = std::int16_t(index + 1);
    emit settingsChanged();
}

void MainWindow::choosePort(int comPort)
{
    // Port 2 takes the second button and any other number the first, so a 5 ends up as port 1 in
    // the module too.
    const int index = comPort == 2 ? 1 : 0;
    m_portUsed[std::size_t(index)]->setChecked(true);
    // setChecked() does not raise idClicked, which comes from clicks alone, so the choice is
    // passed on by hand.
    portChosen(index);
}

void MainWindow::chooseVoltage(int index)
{
    m_option3[std::size_t(index == 1 ? 1 : 0)]->setChecked(true);
    // Signalled by hand for the same reason as in choosePort(); an index other than 1 counts as 0,
    // in the button and in the signal alike.
    emit voltageChosen(index == 1 ? 1 : 0);
}

QString MainWindow::refText() const { return m_refText->text(); }

std::array<Rgb, 16> MainWindow::swatchColours() const
{
    std::array<Rgb, 16> colours;
    // The swatches' palettes are the source here, so a swatch recoloured by other means than its
    // Window role would not show up in the result.
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = m_swatches[i]->palette().color(QPalette::Window).rgb();
    return colours;
}

int MainWindow::selectedScale() const
{
    for (int i = 0; i < int(m_option2.size()); ++i)
        if (m_option2[std::size_t(i)]->isChecked())
            return i;
    // With no button checked the first scale counts as chosen, so callers always get a usable
    // index.
    return 0;
}

int MainWindow::selectedVoltage() const
{
    for (int i = 0; i < int(m_option3.size()); ++i)
        if (m_option3[std::size_t(i)]->isChecked())
            return i;
    return 0;
}

} // namespace corvane
