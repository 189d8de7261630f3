#pragma once
// The whole program run in the test process: a scripted serial line, a clock that stands
// where it is put, and the modal boxes, beeps, settings writes, message window reports and
// the end of the program caught and recorded in the order they happened.
#include "support/FakeDesktop.h"
#include "support/WaitUntil.h"

#include "core/Clock.h"
#include "device/ScriptedSerialLink.h"
#include "live/Acquisition.h"
#include "settings/SettingsFile.h"
#include "ui/MainWindow.h"
#include "ui/MessageWindow.h"
#include "ui/Program.h"
#include "ui/RecallWindow.h"
#include "ui/TraceBox.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

QT_BEGIN_NAMESPACE
// Readable failure messages for captions and file contents.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << '"' << bytes.toStdString() << '"'; }
QT_END_NAMESPACE

namespace corvane::test {

// A scripted line that can look at the world at the moment the program opens it.
class WatchedLink : public ScriptedSerialLink {
public:
    std::function<void()> beforeOpen;
    void setOpen(bool open) override
    {
        if (open && beforeOpen)
            beforeOpen();
        ScriptedSerialLink::setOpen(open);
    }
};

struct ShownBox {
    QMessageBox::Icon icon;
    QString text;
    bool mainWindowVisible; // the main window stood behind the box
};

// What the message window showed for one report.
struct ShownReport {
    QString description; // Label2
    QString number;      // Label3
    QString context;     // Label7
    QString explanation; // Label1
};

class ProgramRun {
public:
    explicit ProgramRun(const QDateTime& start = QDateTime(QDate(2007, 12, 18), QTime(14, 5, 33))) : clock(start)
    {
        desktop.onMessage = [this](QMessageBox::Icon icon, const QString& text) {
            events.push_back("box");
            boxes.push_back({icon, text, program.mainWindow().isVisible()});
        };
        desktop.onBeep = [this] { events.push_back("beep"); };
        desktop.onEnd = [this] {
            events.push_back("end");
            ++ends;
        };
        const auto write = program.settingsWriter();
        program.setSettingsWriter([this, write](const SettingsValues& values) {
            events.push_back("save");
            written.push_back(settingsText(values));
            write(values);
        });
        QObject::connect(&program.messages(), &MessageWindowReporter::shown, [this] {
            events.push_back("report");
            ++reportCount;
        });
        // Keep the acquisition's retries short, so a step that keeps failing is soon reported.
        AcquisitionTiming timing = program.acquisition().timing();
        timing.retryIntervalMs = 20;
        program.acquisition().setTiming(timing);
    }

    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Start-up, then the main window shown, as the program's main does.
    bool startUp()
    {
        const bool started = program.startUp();
        if (started)
            program.mainWindow().showMaximisedFixed();
        return started;
    }

    MainWindow& main() { return program.mainWindow(); }
    RecallWindow& recall() { return program.recallWindow(); }
    CorvaneModule& module() { return program.module(); }

    template <typename T = QWidget>
    T* mainControl(const QString& name)
    {
        T* found = main().findChild<T*>(name);
        EXPECT_NE(found, nullptr) << "main window control " << name.toStdString();
        return found;
    }
    template <typename T = QWidget>
    T* recallControl(const QString& name)
    {
        T* found = recall().findChild<T*>(name);
        EXPECT_NE(found, nullptr) << "recall window control " << name.toStdString();
        return found;
    }

    QString mainCaption(const QString& name)
    {
        const QLabel* label = mainControl<QLabel>(name);
        return label ? label->text() : QStringLiteral("<missing>");
    }
    QString recallCaption(const QString& name)
    {
        const QLabel* label = recallControl<QLabel>(name);
        return label ? label->text() : QStringLiteral("<missing>");
    }

    // A click as the user makes it: only on a control that is shown.
    void clickMain(const QString& name) { click(mainControl<QAbstractButton>(name), name); }
    void clickRecall(const QString& name) { click(recallControl<QAbstractButton>(name), name); }

    void setRecallText(const QString& name, const QString& text)
    {
        if (QLineEdit* box = recallControl<QLineEdit>(name))
            box->setText(text);
    }

    bool mainShows(const QString& name) { return mainControl(name) && mainControl(name)->isVisible(); }

    // The message window as it stands, empty when there is none or it is hidden.
    std::optional<ShownReport> shownReport() const
    {
        CorvaneShowError* window = program.messages().window();
        if (!window || !window->isVisible())
            return std::nullopt;
        auto text = [window](const char* name) {
            const QLabel* label = window->findChild<QLabel*>(QString::fromLatin1(name));
            return label ? label->text() : QString();
        };
        return ShownReport{text("Label2"), text("Label3"), text("Label7"), text("Label1")};
    }

    int count(const std::string& event) const { return int(std::count(events.begin(), events.end(), event)); }

    ManualClock clock;
    WatchedLink link;
    FakeDesktop desktop;
    Program program{link, clock, desktop};

    // "box", "beep", "end", "save", "report" in order; a report beeps before it is shown.
    std::vector<std::string> events;
    std::vector<ShownBox> boxes;
    std::vector<QByteArray> written; // the bytes of every settings write
    int ends = 0;
    int reportCount = 0;

private:
    static void click(QAbstractButton* button, const QString& name)
    {
        if (!button)
            return;
        EXPECT_TRUE(button->isVisible()) << name.toStdString() << " is not shown, the user could not click it";
        if (button->isVisible())
            button->click();
    }
};

// The bytes of a file in the working folder, empty when it is absent.
inline QByteArray fileBytes(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Line n (1-based) of a CR LF file, without its line end.
inline QByteArray lineOf(const QByteArray& file, int n)
{
    const QList<QByteArray> lines = file.split('\n');
    if (n < 1 || n > lines.size())
        return {};
    QByteArray line = lines[n - 1];
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// Whether a trace box has the colour at a point (in its coordinates) or a pixel next to it.
inline bool drawnAt(const corvane::TraceBox* box, QPointF user, const QColor& colour)
{
    const QImage& drawing = box->drawing();
    const QPoint centre = box->toPixel(user).toPoint();
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p = centre + QPoint(dx, dy);
            if (drawing.rect().contains(p) && drawing.pixelColor(p) == colour)
                return true;
        }
    return false;
}

} // namespace corvane::test
