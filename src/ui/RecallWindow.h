#pragma once
// The recall window: date and unit choice, the recall trace box with its value and
// hour strips, the cost legend, the scale and voltage choice and the cursor readout.
// It is created hidden at start-up and only hidden, never destroyed, between uses.
#include "core/CursorReadout.h"
#include "core/MeasurementModel.h"
#include "core/RuntimeError.h"
#include "ui/Controls.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace corvane {

struct CorvaneModule;
class CaptionButton;
class TraceBox;

// Left edges (twips) of the five hour labels under a trace box: one every quarter
// of its width from 160 twips left of it, the last pulled 40 twips further left
// so that "24" does not stick out past the box.
std::array<int, 5> hourLabelLefts(double boxLeftTwips, double boxWidthTwips);

class RecallWindow : public QWidget {
    Q_OBJECT
public:
    // Date modes, in the order of the Option1 buttons.
    enum DateMode { CurrentDate = 0, FromTo = 1, Since = 2, SelectedDate = 3 };

    // The trace box's place, which also fixes where the hour labels go (twips).
    static constexpr Place kPicture1{2160, 840, 9615, 6375};

    explicit RecallWindow(CorvaneModule& module, QWidget* parent = nullptr);

    // Maximised, with an ordinary sizable border.
    void showRecall();
    // The window's share of preparing for a recall: coordinate systems, today's date,
    // legend, scale label places, value and hour ticks, hour label places, "All Units"
    // ticked. today is a date text (mm-dd-yyyy).
    void prepare(const QString& today);
    // Label2: "File = " + name.
    void setFileLine(const QString& fileName);
    // The unit list's rows, all unticked; row 0 is "All Units", row u unit u.
    void fillUnitList(const QStringList& items);

    // --- what a recall pass reads, afresh each time ---
    DateMode dateMode() const;
    QString dateText(int index) const; // Text1(0..3): from, to, since, selected
    void setDateText(int index, const QString& text);
    // A recall pass asks these at every record; they answer from what the controls last said.
    bool allUnitsTicked() const { return m_ticksKept[0]; }
    // Row `unit` of List1; false for a row that is not there.
    bool unitTicked(int unit) const
    {
        return unit >= 0 && unit < int(m_ticksKept.size()) && m_ticksKept[std::size_t(unit)];
    }
    bool continuous() const { return m_continuousKept; }
    QString costText() const { return m_costKept; }
    // Moves whenever one of the four above may answer otherwise.
    std::uint64_t controlsChangeCount() const { return m_controlsChanges; }
    void setCostText(const QString& text);
    QString currencyText() const;
    void setCurrencyText(const QString& text);

    // --- what a recall pass writes ---
    TraceBox* traceBox() const { return m_picture1; }
    // Label2 and Label8 as they are given.
    void setFileCaption(const QString& text);
    void setTotalCaption(const QString& text);
    // Caption of Label1(16 + unit) on the button face; its text colour stays.
    void setLegendCaption(int unit, const QString& caption);
    // The legend line of a unit (1..15): its caption and its text colour.
    QString legendCaption(int unit) const;
    QColor legendColour(int unit) const;
    // Tooltips of the legend line of a unit (1..15) and of the total Label8.
    void setLegendTip(int unit, const QString& tip);
    QString legendTip(int unit) const;
    void setTotalTip(const QString& tip);
    QString totalTip() const;
    // Caption of a label by control name ("Label2", "Label8", "Label1(19)", "valt(3)").
    // Unknown names are ignored.
    void setCaption(const QString& controlName, const QString& text);
    QString caption(const QString& controlName) const;
    // Label1(0): the date the window was prepared for (mm-dd-yyyy).
    QString dateCaption() const { return caption(QStringLiteral("Label1(0)")); }

    // --- selections made from outside ---
    // Scale labels for a scale chosen on the main window (Watts at voltsRms).
    void writeScaleCaptions(Scale scale, double voltsRms);
    // Selects Option3(index) (0: 240V, 1: 110V) as a loaded setting does: a button that was
    // not selected runs the voltage selection exactly as a click; one already selected runs nothing.
    void selectVoltageButton(int index);

    // --- controls that other code dresses ---
    // The legend line Label1(16 + unit) of unit 1..15; null for another unit.
    QLabel* legendLabel(int unit) const;
    // The unit list List1: row 0 "All Units", row u unit u.
    QListWidget* unitList() const { return m_list1; }
    // What its saved picture shows, each at its place: the trace box, the value ticks
    // Picture2, the hour ticks Picture3, the scale labels valt(1..12), the hour labels
    // Label3(0..4).
    std::vector<QWidget*> pictureParts() const;

signals:
    // "Save Dates", " Save Cost ", the voltage selection: rewrite the settings file.
    void settingsChanged();
    // The close box: end the whole program at once.
    void endRequested();
    void startClicked();    // StartIt: run a recall pass
    void dateModeClicked(); // any Option1 button: the file line follows the new mode
    void errorReported(const corvane::RuntimeError& error); // a recall pass failed: show it

protected:
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void keepTicks();
    void buildTopArea();
    void buildLegend();
    void buildTraceArea();
    void buildBottomRows();
    void wire();

    QLabel* label(const QString& name, const QString& text, double left, double top, double width, double height,
                  const QColor& background, bool bold, Qt::Alignment align = Qt::AlignLeft, const QString& tooltip = {});
    QColor buttonFace() const;

    void runScaleSelection();
    void runVoltageSelection();
    void showReadout(const Readout& readout);
    void requestSave();

    CorvaneModule& m_module;
    QHash<QString, QLabel*> m_labels;

    std::array<QRadioButton*, 4> m_option1{};
    std::array<QLineEdit*, 4> m_text1{};
    std::array<QRadioButton*, 3> m_option2{};
    std::array<QRadioButton*, 2> m_option3{};
    std::array<QLabel*, 13> m_valt{};   // 1..12
    std::array<QLabel*, 17> m_legend{}; // 1..16: Label1(16 + i)
    std::array<QLabel*, 5> m_hourLabels{};
    QButtonGroup* m_dateGroup = nullptr;
    QButtonGroup* m_scaleGroup = nullptr;
    QButtonGroup* m_voltageGroup = nullptr;
    QCheckBox* m_check1 = nullptr;
    QCheckBox* m_continuous = nullptr;
    std::array<bool, 16> m_ticksKept{}; // rows of List1 ("All Units", units 1..15) as ticked
    QString m_costKept;                 // the cost box's text
    bool m_continuousKept = true;       // Continuous ticked
    std::uint64_t m_controlsChanges = 0;
    QListWidget* m_list1 = nullptr;
    CaptionButton* m_saveDates = nullptr;
    CaptionButton* m_startIt = nullptr;
    CaptionButton* m_exitIt = nullptr;
    CaptionButton* m_command1 = nullptr;
    QLineEdit* m_kwHrCost = nullptr;
    QLineEdit* m_currency = nullptr;
    QLabel* m_adcLabel = nullptr;
    QLabel* m_ampsLabel = nullptr;
    QLabel* m_wattsLabel = nullptr;
    TraceBox* m_picture1 = nullptr;
    TraceBox* m_picture2 = nullptr;
    TraceBox* m_picture3 = nullptr;
};

} // namespace corvane
