#pragma once
// CorvaneMain: the program's first window. It carries the calibration controls, Start and
// Stop, the scale, voltage and port choices, the fifteen bars, the 24-hour trace box and the
// legend and readouts. It handles itself only what is purely its own (the visible states,
// Clear Screen, the port choice, the ending of the program); the other commands are handed
// on through signals and hooks that the program wires.
#include "core/CorvaneModule.h"
#include "live/LiveView.h"

#include <QHash>
#include <QWidget>
#include <array>
#include <utility>
#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;

namespace corvane {

class CaptionButton;
class TraceBox;
class VerticalBar;

class MainWindow : public QWidget, public LiveView {
    Q_OBJECT
public:
    explicit MainWindow(CorvaneModule& module, QWidget* parent = nullptr);
    ~MainWindow() override;

    // ---- LiveView: what the acquisition routine changes on this window.
    // The routine has stopped: the Idle state (Start, Recall, Quit and the ports shown).
    void showStopped() override;
    void showMainWindow() override;
    void setLabel(LiveLabel label, const CaptionText& text) override;
    void setUnitTime(int unit, const QString& text) override;    // Label1(unit)
    void setUnitReading(int unit, const CaptionText& text) override; // Label1(16 + unit)
    // Unit 1..15; the value is limited to the bar's range. Other units throw like setUnitTime.
    void setBarValue(int unit, double value) override;
    void showTimeMarker() override;
    void moveTimeMarker(double x) override;
    void drawTraceLine(QPointF from, QPointF to, Rgb colour) override;
    // errorReported(error) for the program to show.
    void reportError(const RuntimeError& error) override;
    // endRequested(), for the program to end at once.
    void endProgram() override;
    // Into the empty cyan strip Label3: the short text, drawn smaller only should it not fit;
    // the whole sentence is its tooltip.
    void showLineState(const QString& brief, const QString& whole) override;
    // From begin to end of a run of packets only the last text of each caption and the last
    // level of each bar are kept; the end puts them in place, before the window's next frame.
    void beginPacketRun() override;
    void endPacketRun() override;

    // ---- Captions the program's commands write.
    void setBiasCaption(const QString& text);       // BiasVal
    void setMultiplierCaption(const QString& text); // Multiplier
    // The scale labels valt(1..12) down the trace box, and the scale's name Label16 above them.
    void setScaleCaption(int index, const QString& text);
    void setScaleName(const QString& text);

    // ---- Commands that belong to the window.
    // The design area, in design pixels: every control lies inside it.
    static QSize designSize();
    // Opens over the whole work area of its screen with a border that cannot be dragged to
    // another size, as a maximised window with a fixed border.
    void showMaximisedFixed();
    // Running hides Start, Recall, Quit and the port buttons and shows Stop; Idle the reverse.
    void setRunningState(bool running);
    // The Start command up to the acquisition routine: Running state, Clear Screen, StopFlag 0,
    // legend captions; then startRequested() so the program can run the routine.
    void startCommand();
    // StopFlag 1, then stopRequested() so the program can stop the routine; the window goes
    // back to Idle when the routine says it has stopped (showStopped).
    void stopCommand();
    // Empties the trace box and draws the zero line and the hour ticks again.
    void clearScreen();
    // The zero line (white, y 1100) and 24 black hour ticks at x = 0, 60 .. 1380 from y 1175 to 1200.
    void drawZeroLineAndTicks();
    // The start-up steps that touch only this window, in their order: zero line and ticks,
    // scale label tops, legend Label1(0..15), ADC scale captions right-aligned, legend Label1(17..31).
    void applyStartUpLayout();
    // Selects the port button of comPort (1 or 2) and runs the port choice as a click does.
    void choosePort(int comPort);
    // Selects Option3(index) (0: 240V, 1: 110V) and reports it as a click does.
    void chooseVoltage(int index);

    // ---- What other code reads.
    QString refText() const;
    // The back colours of the hidden swatches Label7(0..15), which start-up copies into UnitColours.
    std::array<Rgb, 16> swatchColours() const;
    // 0 ADC, 1 Amps, 2 Watts; 0 240V, 1 110V: the first selected button in index order.
    int selectedScale() const;
    int selectedVoltage() const;
    // Stop is shown (the Running state); its own flag, so it holds while the window is hidden.
    bool stopButtonVisible() const;
    TraceBox* traceBox() const { return m_picture; }
    QLabel* label(const QString& controlName) const { return m_labels.value(controlName); }
    // PortUsed(index), index 0 or 1; null for another index.
    QRadioButton* portButton(int index) const;
    // Option3(index): 0 240V, 1 110V; null for another index.
    QRadioButton* voltageButton(int index) const;
    // The legend line Label1(index): a unit's time 1..15, its reading 17..31; null for one
    // that is not there.
    QLabel* legendLabel(int index) const;

signals:
    void startRequested();    // after startCommand()'s window steps: run the acquisition routine
    void stopRequested();     // after stopCommand()
    void setZeroClicked();
    void setMultClicked();
    void scaleChosen(int index);   // Option2(index) clicked
    void voltageChosen(int index); // Option3(index) clicked
    void recallRequested();        // show the recall window and prepare it
    void settingsChanged();        // the port choice: rewrite the settings file
    void errorReported(const corvane::RuntimeError& error); // show it in the message window
    void endRequested();           // Quit, the close box, StopFlag: end the whole program at once

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildTopRow();
    void buildLegend();
    void buildBars();
    void buildScaleAndTraceBox();
    void buildBottomRows();
    void buildSwatches();
    void wireControls();
    QLabel* requireLabel(const QString& controlName) const;
    void setCaption(const QString& controlName, const QString& text);
    // Into the label now, or at the end of the packet run under way.
    void showCaption(QLabel* label, const CaptionText& text);
    void showHeldCaptions();
    // Label1(index) for a unit's legend line; throws for a unit outside 1..15.
    QLabel* unitLabel(int unit, int offset) const;
    void portChosen(int index);
    void styleLegendLabel(int index);

    CorvaneModule& m_module;
    QHash<QString, QLabel*> m_labels; // every label by its control name, built once
    std::array<QLabel*, 11> m_liveLabels{}; // the labels of LiveLabel, in its order
    std::array<QLabel*, 32> m_legend{};     // Label1(0..31); the array has no element 16

    CaptionButton* m_setZero = nullptr;
    CaptionButton* m_setMult = nullptr;
    CaptionButton* m_startIt = nullptr;
    CaptionButton* m_stopIt = nullptr;
    CaptionButton* m_recall = nullptr;
    CaptionButton* m_unload = nullptr;
    CaptionButton* m_clearScreen = nullptr; // Command1
    QLineEdit* m_refText = nullptr;
    std::array<QRadioButton*, 3> m_option2{};
    std::array<QRadioButton*, 2> m_option3{};
    std::array<QRadioButton*, 2> m_portUsed{};
    QButtonGroup* m_scaleGroup = nullptr;
    QButtonGroup* m_voltageGroup = nullptr;
    QButtonGroup* m_portGroup = nullptr;
    std::array<VerticalBar*, 16> m_bars{}; // entries 1..15
    std::array<QLabel*, 16> m_swatches{};
    TraceBox* m_picture = nullptr;
    bool m_inPacketRun = false;
    std::vector<std::pair<QLabel*, CaptionText>> m_heldCaptions; // the last text of each, in a run
    std::array<int, 16> m_heldLevels{};                       // the last level of each bar, -1 none
};

} // namespace corvane
