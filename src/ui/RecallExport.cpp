#include "ui/RecallExport.h"

#include "core/CorvaneModule.h"
#include "core/FolderFile.h"
#include "core/NumberText.h"
#include "core/SmallFile.h"
#include "core/UsualFileMode.h"
#include "report/EnergyReport.h"
#include "report/PassDays.h"
#include "report/ReportPeriod.h"
#include "report/ReportFormat.h"
#include "ui/DesktopServices.h"
#include "ui/RecallWindow.h"
#include "ui/TitledPicture.h"
#include "ui/TraceBox.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QSaveFile>
#include <QThread>
#include <QWindow>

namespace corvane {

namespace {

const QString kSavePicture = QStringLiteral("Save picture\u2026");
const QString kExportCsv = QStringLiteral("Export CSV\u2026");
const QString kNoPassYet = QStringLiteral("There is no recall to export yet: press Start first.");

// Writes the whole file aside and puts it in place, so a full disk leaves no half file.
// QSaveFile would put its file in place of a pipe or a device of that name, or follow a link
// to one (or to nowhere) and put it there: only a plain file, or a link to one, is replaced.
QString writeWhole(const QString& path, const QByteArray& bytes)
{
    if (const int error = replaceableFolderFile(path))
        return QStringLiteral("Cannot write %1: %2").arg(path, fileProblemText(error));
    // A new file gets the user's usual mode, whatever mode the file written aside was made
    // with; one replaced keeps its own.
    const bool isNew = !QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    if (isNew && !file.setPermissions(usualFilePermissions()))
        return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return QString();
}

// The CSV of a pass's rows, written whole; a pass whose figures overflow is not written.
QString writeCsv(const QString& path, const ReportRequest& request)
{
    const std::vector<ReportRow> rows = energyReport(request).rows;
    if (!writableFigures(rows))
        return QStringLiteral("Cannot write %1: the costs of this recall are too large to write").arg(path);
    return writeWhole(path, reportCsv(rows));
}

} // namespace

RecallPassRequest passRequestOf(const RecallWindow& window, const CorvaneModule& module, const QString& today)
{
    RecallPassRequest request;
    request.mode = DateMode(int(window.dateMode()));
    request.today = today;
    request.boxes = {window.dateText(0), window.dateText(1), window.dateText(2), window.dateText(3)};
    for (int u = 1; u <= 15; ++u)
        request.units[std::size_t(u)] = window.allUnitsTicked() || window.unitTicked(u);
    request.settings = {module.calibration(), leadingNumber(window.costText())};
    return request;
}

ReportRequest reportRequestOf(const RecallPassRequest& pass, const QString& folder, const CircuitNames& circuits)
{
    ReportRequest request;
    request.folder = folder;
    request.days = passDays(pass.mode, pass.today, pass.boxes);
    request.settings = pass.settings;
    request.circuits = circuits;
    request.units = pass.units;
    return request;
}

QImage tracePicture(const RecallWindow& window)
{
    // The box and the controls that belong to its picture; each is drawn on its own, so
    // nothing of the controls around them (the unit list when it is shown over the box
    // among them) gets into the picture.
    const std::vector<QWidget*> parts = window.pictureParts();
    QRect area;
    for (const QWidget* part : parts)
        area = area.united(part->geometry());

    const QWindow* screenWindow = window.windowHandle();
    const qreal ratio = screenWindow ? screenWindow->devicePixelRatio() : window.devicePixelRatioF();
    QImage picture(area.size() * ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(window.palette().color(window.backgroundRole()));
    QPainter painter(&picture);
    for (QWidget* part : parts)
        part->render(&painter, part->pos() - area.topLeft(), QRegion(), QWidget::DrawWindowBackground);
    return picture;
}

namespace {

struct DateRange {
    QString first;
    QString last;
};

// The first and last day of the pass, or the window's date before one.
DateRange datesOf(const RecallWindow& window, const std::optional<RecallPassRequest>& pass)
{
    if (!pass)
        return {window.dateCaption(), QString()};
    const std::vector<QDate> days = passDays(pass->mode, pass->today, pass->boxes);
    if (days.empty())
        return {firstDateText(pass->mode, pass->today, pass->boxes), QString()};
    return {dateTextOf(days.front()), dateTextOf(days.back())};
}

} // namespace

QImage titledTracePicture(const RecallWindow& window, const std::optional<RecallPassRequest>& pass,
                          const CircuitNames& circuits)
{
    std::array<bool, 16> ticked{};
    for (int u = 1; u <= 15; ++u)
        ticked[std::size_t(u)] = pass ? pass->units[std::size_t(u)] : window.allUnitsTicked() || window.unitTicked(u);
    // The units whose legend line shows a cost; before a pass, or when none has, those chosen.
    std::vector<int> costed;
    std::vector<int> chosen;
    for (int u = 1; u <= 15; ++u) {
        if (window.legendCaption(u) != QString::number(u))
            costed.push_back(u);
        if (ticked[std::size_t(u)])
            chosen.push_back(u);
    }
    const DateRange dates = datesOf(window, pass);
    const PictureTitle title = pictureTitle(dates.first, dates.last, ticked, costed.empty() ? chosen : costed, circuits);
    QFont font = window.font();
    font.setBold(true);
    const TitleStyle style{font, window.palette().color(window.backgroundRole()),
                           window.palette().color(QPalette::WindowText),
                           [&window](int unit) { return window.legendColour(unit); }};
    return titledPicture(tracePicture(window), title, style);
}

RecallExport::RecallExport(RecallWindow& window, DesktopServices& desktop, QString folder, CircuitNames circuits,
                           QObject* parent)
    : QObject(parent), m_window(window), m_desktop(desktop), m_folder(std::move(folder)),
      m_circuits(std::move(circuits))
{
    TraceBox* box = window.traceBox();
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box, &QWidget::customContextMenuRequested, this, &RecallExport::showMenu);
}

void RecallExport::notePass(const RecallPassRequest& request) { m_lastPass = request; }

QString RecallExport::savePicture(const QString& path) const
{
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!titledTracePicture(m_window, m_lastPass, m_circuits).save(&buffer, "PNG"))
            return QStringLiteral("Cannot make the picture");
    }
    return writeWhole(path, png);
}

RecallExport::~RecallExport()
{
    if (m_csvWriter) {
        m_csvWriter->wait();
        delete m_csvWriter;
    }
}

std::optional<ReportRequest> RecallExport::csvRequest() const
{
    if (!m_lastPass)
        return std::nullopt;
    return reportRequestOf(*m_lastPass, m_folder, m_circuits);
}

QString RecallExport::exportCsv(const QString& path) const
{
    const std::optional<ReportRequest> request = csvRequest();
    if (!request)
        return kNoPassYet;
    return writeCsv(path, *request);
}

void RecallExport::exportCsvInBackground(const QString& path)
{
    const std::optional<ReportRequest> request = csvRequest();
    if (!request || m_csvWriter) {
        const QString problem = request ? QStringLiteral("Cannot write %1: the last export is still being written.").arg(path)
                                        : kNoPassYet;
        tellFailure(problem);
        emit csvExported(problem);
        return;
    }
    // The thread works on copies alone and leaves its one result where this object takes
    // it once the thread has finished.
    m_csvWriter = QThread::create([this, request = *request, path] {
        m_csvProblem = writeCsv(path, request);
    });
    connect(m_csvWriter, &QThread::finished, this, [this] {
        m_csvWriter->deleteLater();
        m_csvWriter = nullptr;
        const QString problem = m_csvProblem;
        if (!problem.isEmpty())
            tellFailure(problem);
        emit csvExported(problem);
    });
    m_csvWriter->start();
}

QString RecallExport::suggestedPath(const QString& name) const { return QDir(m_folder).absoluteFilePath(name); }

void RecallExport::showMenu(const QPoint& at)
{
    QMenu menu(&m_window);
    menu.setObjectName(QStringLiteral("TraceMenu"));
    QAction* picture = menu.addAction(kSavePicture);
    QAction* csv = menu.addAction(kExportCsv);
    csv->setEnabled(m_lastPass.has_value());
    QAction* chosen = menu.exec(m_window.traceBox()->mapToGlobal(at));
    if (chosen == picture || chosen == csv)
        saveWithDialog(chosen == picture);
}

void RecallExport::tellFailure(const QString& message)
{
    m_desktop.showMessage(QMessageBox::Critical, message, &m_window);
}

void RecallExport::saveWithDialog(bool picture)
{
    const DateRange dates = datesOf(m_window, m_lastPass);
    QString name = pictureFileName(dates.first, dates.last);
    if (!picture)
        name.replace(QLatin1String(".png"), QLatin1String(".csv"));
    const QString path = m_desktop.askSavePath(picture ? QStringLiteral("Save picture") : QStringLiteral("Export CSV"),
                                               suggestedPath(name), &m_window);
    if (path.isEmpty())
        return;
    if (!picture) {
        exportCsvInBackground(path);
        return;
    }
    const QString problem = savePicture(path);
    if (!problem.isEmpty())
        tellFailure(problem);
}

} // namespace corvane
