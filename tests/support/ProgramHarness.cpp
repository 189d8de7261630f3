/*
 * Puts the program on a fake desktop and records boxes, beeps, reports, saves and the end in one
 * list of events, so a test can check their order as well as their content. The constructor sets
 * up the recorders, so what happens during startUp is caught too. Tests then work the windows by
 * control name through the click and caption helpers. The free functions at the end take apart the
 * files and drawings that the program leaves.
 */
#include "support/ProgramHarness.h"

#include "live/Acquisition.h"
#include "settings/SettingsFile.h"
#include "ui/MainWindow.h"
#include "ui/MessageWindow.h"
#include "ui/RecallWindow.h"
#include "ui/TraceBox.h"

#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>

namespace corvane::test {

namespace {

// A missing label gives a text such as <no Label2>, so a comparison fails with a readable reason
// instead of a null pointer.
QString labelText(const QWidget& window, const char* name)
{
    const QLabel* label = window.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

bool cutOff(const QLabel* label)
{
    if (!label)
        return false;
    const QSize box = label->contentsRect().size();
    // The text is wrapped at the label's present width, so too much text shows up as too tall and
    // a single overlong word as too wide.
    const QRect needed = QFontMetrics(label->font())
                             .boundingRect(QRect(QPoint(0, 0), box), Qt::TextWordWrap | label->alignment(), label->text());
    return needed.width() > box.width() || needed.height() > box.height();
}

} // namespace

// The hook runs before the file is written, so it still finds the file as it was, and an exception
// thrown from it prevents the write. The event and the text are recorded in either case.
void ProgramHarness::Saves::write(const SettingsValues& values)
{
    m_harness.events.push_back("save");
    m_harness.written.push_back(settingsText(values));
    if (m_harness.whileSaving)
        m_harness.whileSaving(values);
    writeSettingsFile(values);
}

ProgramHarness::ProgramHarness(SerialLink& link, const Clock& clock) : program(link, clock, desktop, m_saves)
{
    // These callbacks capture this, so the harness has to stay at the address where it was built.
    desktop.onMessage = [this](QMessageBox::Icon icon, const QString& text) {
        events.push_back("box");
        // Visibility is noted at the moment of the box, which tells one raised during loading from
        // one raised over the main window.
        boxes.push_back({icon, text, program.mainWindow().isVisible()});
    };
    desktop.onBeep = [this] { events.push_back("beep"); };
    desktop.onEnd = [this] {
        events.push_back("end");
        ++ends;
    };
    // The window's texts are all in place once it is shown.
    QObject::connect(&program.messages(), &MessageWindowReporter::shown, [this](CorvaneShowError* window) {
        events.push_back("report");
        ++reportCount;
        QStringList cut;
        for (const char* name : {"Label2", "Label3", "Label7", "Label1"})
            if (cutOff(window->findChild<QLabel*>(QString::fromLatin1(name))))
                cut << QString::fromLatin1(name);
        reports.push_back({labelText(*window, "Label2"), labelText(*window, "Label3"), labelText(*window, "Label7"),
                           labelText(*window, "Label1"), window->isVisible(), cut});
    });
}

ProgramHarness::~ProgramHarness() = default;

// Has to come before any click, since click() refuses controls that are not visible. A start that
// fails returns before the window is shown.
bool ProgramHarness::startUp()
{
    if (!program.startUp())
        return false;
    program.mainWindow().showMaximisedFixed();
    return true;
}

MainWindow& ProgramHarness::main() { return program.mainWindow(); }
RecallWindow& ProgramHarness::recall() { return program.recallWindow(); }
QWidget& ProgramHarness::mainWindowWidget() { return program.mainWindow(); }
QWidget& ProgramHarness::recallWindowWidget() { return program.recallWindow(); }

QString ProgramHarness::mainCaption(const QString& name)
{
    const QLabel* label = mainControl<QLabel>(name);
    return label ? label->text() : QStringLiteral("<missing>");
}

QString ProgramHarness::recallCaption(const QString& name)
{
    const QLabel* label = recallControl<QLabel>(name);
    return label ? label->text() : QStringLiteral("<missing>");
}

void ProgramHarness::click(QAbstractButton* button, const QString& name)
{
    if (!button)
        return;
    // Qt's click() also works on a hidden button and silently ignores a disabled one, so both are
    // turned into a test failure here.
    if (!button->isVisible() || !button->isEnabled()) {
        ADD_FAILURE() << name.toStdString() << " is not shown, the user could not click it";
        return;
    }
    button->click();
}

void ProgramHarness::clickMain(const QString& name) { click(mainControl<QAbstractButton>(name), name); }
void ProgramHarness::clickRecall(const QString& name) { click(recallControl<QAbstractButton>(name), name); }

void ProgramHarness::setRecallText(const QString& name, const QString& text)
{
    if (QLineEdit* box = recallControl<QLineEdit>(name))
        box->setText(text);
}

bool ProgramHarness::mainShows(const QString& name)
{
    const QWidget* control = mainControl(name);
    // Asks whether the control would show if the main window did, so the answer holds before that
    // window is on the screen too.
    return control && control->isVisibleTo(&mainWindowWidget());
}

std::optional<ShownReport> ProgramHarness::shownReport() const
{
    CorvaneShowError* window = program.messages().window();
    if (!window || !window->isVisible())
        return std::nullopt;
    // The list of cut-off labels stays empty here; it is measured only when a report is first
    // shown.
    return ShownReport{labelText(*window, "Label2"), labelText(*window, "Label3"), labelText(*window, "Label7"),
                       labelText(*window, "Label1"), true, {}};
}

void ProgramHarness::setRetryIntervalMs(int ms)
{
    // The whole timing is read and set back with one field changed, so the other intervals keep
    // their values.
    AcquisitionTiming timing = program.acquisition().timing();
    timing.retryIntervalMs = ms;
    program.acquisition().setTiming(timing);
}

int ProgramHarness::count(const std::string& event) const
{
    return int(std::count(events.begin(), events.end(), event));
}

QByteArray fileBytes(const QString& name)
{
    QFile file(name);
    // A missing file and an empty one both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lines count from 1, and a number out of range gives an empty array. As the split is at line
// feeds, "a\r\nb\r\n" has a third, empty line.
QByteArray lineOf(const QByteArray& file, int n)
{
    const QList<QByteArray> lines = file.split('\n');
    if (n < 1 || n > lines.size())
        return {};
    QByteArray line = lines[n - 1];
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// Splits at the full pair only, so a lone line feed stays inside its line. "a\r\nb" gives a and b,
// while "a\r\n" gives just a, with no empty line after it.
QList<QByteArray> crlfLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const qsizetype end = bytes.indexOf("\r\n", pos);
        if (end < 0) {
            lines.append(bytes.mid(pos)); // torn: no line end
            break;
        }
        lines.append(bytes.mid(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

bool isWholeRecord(const QByteArray& line)
{
    static const QRegularExpression record(
        QStringLiteral("^\\d\\d-\\d\\d-\\d{4}\\\\\\d\\d:\\d\\d:\\d\\d\\\\(0|[1-9]\\d*)\\\\(0|[1-9]\\d*)\\\\([1-9]|1[0-5])\\\\$"));
    return record.match(QString::fromLatin1(line)).hasMatch();
}

// Accepts the colour anywhere in the 3 by 3 pixels around the point, to allow for rounding. A
// point that maps to (10.6, 4.2) has its centre at (11, 4), so columns 10 to 12 and rows 3 to 5
// are searched.
bool drawnAt(const TraceBox* box, QPointF user, const QColor& colour)
{
    const QImage& drawing = box->drawing();
    const QPoint centre = box->toPixel(user).toPoint();
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p = centre + QPoint(dx, dy);
            // Near an edge part of the square lies outside the picture, where pixelColor has no
            // valid pixel to read.
            if (drawing.rect().contains(p) && drawing.pixelColor(p) == colour)
                return true;
        }
    return false;
}

} // namespace corvane::test
