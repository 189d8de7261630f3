/*
 * Runs the whole program inside a test, with message boxes, program ends and error windows
 * recorded as they occur so that the test can examine them later. Controls are found by object
 * name, and one that is missing or cannot be clicked becomes a test failure without stopping the
 * test. startUp() comes first, then clicks and texts, with the event loop run in between by the
 * test. Two free functions split and check the bytes of log files.
 */
#include "ProgramHarness.h"

#include "live/Acquisition.h"
#include "ui/MainWindow.h"
#include "ui/MessageWindow.h"
#include "ui/RecallWindow.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace corvane::test {

ProgramHarness::ProgramHarness(SerialLink& link, const Clock& clock) : program(link, clock, desktop)
{
    desktop.onMessage = [this](QMessageBox::Icon icon, const QString& text) { boxes.push_back({icon, text}); };
    desktop.onEnd = [this] { ++programEnds; };
    // The window's texts are all in place once it is shown.
    QObject::connect(&program.messages(), &MessageWindowReporter::shown, [this](CorvaneShowError* window) {
        // A missing label yields a marker such as "<no Label7>", so a comparison fails readably
        // instead of following a null pointer.
        auto text = [window](const char* name) {
            const QLabel* label = window->findChild<QLabel*>(QString::fromLatin1(name));
            return label ? label->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
        };
        QStringList cutOff;
        for (const char* name : {"Label2", "Label3", "Label7", "Label1"}) {
            const QLabel* label = window->findChild<QLabel*>(QString::fromLatin1(name));
            const QSize box = label ? label->contentsRect().size() : QSize();
            const QRect needed = label ? QFontMetrics(label->font())
                                             .boundingRect(QRect(QPoint(0, 0), box),
                                                           Qt::TextWordWrap | label->alignment(), label->text())
                                       : QRect();
            // The text is wrapped to the label's own width and measured: three lines of 17 pixels
            // need 51 and are cut off in a box 40 high. A missing label is listed too, as its
            // empty QRect measures 0 against the -1 of a default QSize.
            if (needed.width() > box.width() || needed.height() > box.height())
                cutOff << QString::fromLatin1(name);
        }
        reports.push_back(
            {text("Label2"), text("Label3"), text("Label7"), text("Label1"), window->isVisible(), cutOff});
    });
}

ProgramHarness::~ProgramHarness() = default;

bool ProgramHarness::startUp()
{
    if (!program.startUp())
        return false;
    program.mainWindow().showMaximisedFixed();
    return true;
}

void ProgramHarness::click(QWidget& window, const QString& name)
{
    auto* button = window.findChild<QAbstractButton*>(name);
    if (!button) {
        ADD_FAILURE() << "no control " << name.toStdString();
        return;
    }
    // Visibility is judged relative to the window, so the window itself need not be on screen. The
    // test is needed because click() would still press a hidden button and would silently ignore a
    // disabled one.
    if (!button->isVisibleTo(&window) || !button->isEnabled()) {
        ADD_FAILURE() << name.toStdString() << " cannot be clicked now";
        return;
    }
    button->click();
}

void ProgramHarness::clickMain(const QString& name) { click(program.mainWindow(), name); }
void ProgramHarness::clickRecall(const QString& name) { click(program.recallWindow(), name); }

void ProgramHarness::setRecallText(const QString& name, const QString& text)
{
    auto* box = program.recallWindow().findChild<QLineEdit*>(name);
    if (!box) {
        ADD_FAILURE() << "no text box " << name.toStdString();
        return;
    }
    box->setText(text);
}

bool ProgramHarness::mainShows(const QString& name) const
{
    MainWindow& main = const_cast<Program&>(program).mainWindow();
    const QWidget* control = main.findChild<QWidget*>(name);
    // A control that does not exist counts as not shown, with no test failure.
    return control && control->isVisibleTo(&main);
}

void ProgramHarness::quickRetries()
{
    // The current timing is read first so that only the retry interval changes.
    AcquisitionTiming timing = program.acquisition().timing();
    timing.retryIntervalMs = 10;
    program.acquisition().setTiming(timing);
}

// "a\r\nb" gives "a" and "b", "a\r\n" gives just "a", and empty input gives an empty list.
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

} // namespace corvane::test
