#pragma once
// The recall window's context menu on the trace box: "Save picture…" writes the trace box
// with its scale and hour strips as a PNG at the screen's own resolution, "Export CSV…"
// writes the last pass's rows in the form corvane-report writes them. Neither changes
// anything on the window.
#include "recall/DateSelection.h"
#include "report/CircuitNames.h"
#include "report/DayEnergy.h"
#include "report/EnergyReport.h"
#include "report/PictureTitle.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>

class QThread;

namespace corvane {

struct CorvaneModule;
class DesktopServices;
class RecallWindow;

// What a recall pass was asked for, taken when it starts: its days, units and settings.
struct RecallPassRequest {
    DateMode mode = DateMode::CurrentDate;
    QString today; // mm-dd-yyyy
    DateBoxes boxes;
    std::array<bool, 16> units{};
    ReportSettings settings;
};
RecallPassRequest passRequestOf(const RecallWindow& window, const CorvaneModule& module, const QString& today);
// The report of a pass's days and units, with its settings, from the logs of `folder`.
ReportRequest reportRequestOf(const RecallPassRequest& pass, const QString& folder, const CircuitNames& circuits);

// The trace box, the value strip and scale labels to its left and the hour strip and hour
// labels under it, as the screen shows them, at the screen's pixel density.
QImage tracePicture(const RecallWindow& window);

// The picture of tracePicture under its title: the days of the last pass (or the window's
// date before one), its units, and the legend's colours and circuit names.
QImage titledTracePicture(const RecallWindow& window, const std::optional<RecallPassRequest>& pass,
                          const CircuitNames& circuits);

class RecallExport : public QObject {
    Q_OBJECT
public:
    // folder: where the pass read its logs. circuits: names for the CSV.
    // The save dialog and the failure messages go through desktop.
    RecallExport(RecallWindow& window, DesktopServices& desktop, QString folder, CircuitNames circuits,
                 QObject* parent = nullptr);

    void setCircuitNames(CircuitNames circuits) { m_circuits = std::move(circuits); }

    // A pass has started with this request; "Export CSV…" writes its rows from now on.
    void notePass(const RecallPassRequest& request);

    // The CSV being written is finished first.
    ~RecallExport() override;

    // Each returns an empty text when the file was written, otherwise what went wrong.
    QString savePicture(const QString& path) const;
    QString exportCsv(const QString& path) const;

    // "Export CSV…" as the menu does it: the logs of a long range, or a huge log, take
    // seconds to read, so they are read and the file written on a thread of its own while
    // the windows go on; csvExported (empty, or what went wrong, also told in a box)
    // comes on the window thread when the file is done.
    void exportCsvInBackground(const QString& path);
    bool exporting() const { return m_csvWriter != nullptr; }

signals:
    void csvExported(const QString& problem);

private:
    std::optional<ReportRequest> csvRequest() const;
    // Where the dialogs open: the data folder.
    QString suggestedPath(const QString& name) const;
    void showMenu(const QPoint& at);
    void saveWithDialog(bool picture);

    void tellFailure(const QString& message);

    RecallWindow& m_window;
    DesktopServices& m_desktop;
    QString m_folder;
    CircuitNames m_circuits;
    std::optional<RecallPassRequest> m_lastPass;
    QThread* m_csvWriter = nullptr;
    QString m_csvProblem; // written by m_csvWriter, read once it has finished
};

} // namespace corvane
