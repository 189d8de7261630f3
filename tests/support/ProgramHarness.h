#pragma once
// The whole program run in the test process as the user meets it: the modal boxes, the beeps,
// the settings writes, the message window's reports and the end of the program caught and
// recorded in the order they happened, so a test runs it unattended. ProgramHarness runs it
// on a line and a clock the test hands in; ProgramRun owns a scripted line and a clock that
// stands where it is put.
#include "support/FakeDesktop.h"
#include "support/TestData.h"
#include "support/WaitUntil.h"

#include "core/Clock.h"
#include "device/ScriptedSerialLink.h"
#include "device/SerialLink.h"
#include "live/Acquisition.h"
#include "settings/SettingsFile.h"
#include "ui/MainWindow.h"
#include "ui/MessageWindow.h"
#include "ui/Program.h"
#include "ui/RecallWindow.h"
#include "ui/TraceBox.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <QMessageBox>
#include <QString>
#include <QStringList>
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

// What the message window showed for one report.
struct ShownReport {
    QString description; // Label2
    QString number;      // Label3: "Error number 70"
    QString context;     // Label7
    QString explanation; // Label1
    bool windowVisible = false;
    // The labels whose text does not fit their box in their own font: cut off on the screen.
    QStringList cutOff;
};

struct ShownBox {
    QMessageBox::Icon icon;
    QString text;
    bool mainWindowVisible = false; // the main window stood behind the box
};

class ProgramHarness {
public:
    ProgramHarness(SerialLink& link, const Clock& clock);
    ~ProgramHarness();
    ProgramHarness(const ProgramHarness&) = delete;
    ProgramHarness& operator=(const ProgramHarness&) = delete;

    // Start-up as the program runs it, then the main window shown, as the program's main does.
    bool startUp();

    MainWindow& main();
    RecallWindow& recall();
    CorvaneModule& module() { return program.module(); }

    // A control by its control name; a missing one fails the test.
    template <typename T = QWidget>
    T* mainControl(const QString& name)
    {
        T* found = mainWindowWidget().findChild<T*>(name);
        EXPECT_NE(found, nullptr) << "main window control " << name.toStdString();
        return found;
    }
    template <typename T = QWidget>
    T* recallControl(const QString& name)
    {
        T* found = recallWindowWidget().findChild<T*>(name);
        EXPECT_NE(found, nullptr) << "recall window control " << name.toStdString();
        return found;
    }
    QString mainCaption(const QString& name);
    QString recallCaption(const QString& name);

    // A click as the user makes it: a control that is missing, hidden or disabled fails the
    // test instead, since the user could not click it.
    void clickMain(const QString& name);
    void clickRecall(const QString& name);
    void setRecallText(const QString& name, const QString& text);
    // Shown as the user sees it: Start hidden and Stop shown while running.
    bool mainShows(const QString& name);
    // The message window as it stands, empty when there is none or it is hidden.
    std::optional<ShownReport> shownReport() const;

    // A failed step of the routine is tried again after this wait.
    void setRetryIntervalMs(int ms);
    // A refused open is tried again every 10 ms, so the set-up's retries run out quickly.
    void quickRetries() { setRetryIntervalMs(10); }

    int count(const std::string& event) const;

    // Runs at every save, before the file is written; may throw as a failing disk would.
    std::function<void(const SettingsValues&)> whileSaving;

    FakeDesktop desktop;

private:
    // Every save the program makes: recorded, then written to the settings file.
    class Saves final : public SettingsStore {
    public:
        explicit Saves(ProgramHarness& harness) : m_harness(harness) {}
        void write(const SettingsValues& values) override;

    private:
        ProgramHarness& m_harness;
    };
    Saves m_saves{*this};

public:
    Program program;

    // "box", "beep", "end", "save", "report" in order; a report beeps before it is shown.
    std::vector<std::string> events;
    std::vector<ShownBox> boxes;
    std::vector<ShownReport> reports;
    std::vector<QByteArray> written; // the bytes of every settings write
    int ends = 0;
    int reportCount = 0;

private:
    QWidget& mainWindowWidget();
    QWidget& recallWindowWidget();
    static void click(QAbstractButton* button, const QString& name);
};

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

// The line and the clock of a ProgramRun, made before the program that uses them.
struct ScriptedLineAndClock {
    explicit ScriptedLineAndClock(const QDateTime& start) : clock(start) {}
    ManualClock clock;
    WatchedLink link;
};

// The whole program on a scripted line at a clock that stands where it is put; a failed step
// is tried again after 20 ms, so one that keeps failing is soon reported.
class ProgramRun : public ScriptedLineAndClock, public ProgramHarness {
public:
    explicit ProgramRun(const QDateTime& start = QDateTime(QDate(2007, 12, 18), QTime(14, 5, 33)))
        : ScriptedLineAndClock(start), ProgramHarness(link, clock)
    {
        setRetryIntervalMs(20);
    }
};

// The bytes of a file in the working folder, empty when it is absent.
QByteArray fileBytes(const QString& name);
// Line n (1-based) of a CR LF file, without its line end.
QByteArray lineOf(const QByteArray& file, int n);
// A log or settings file cut into its lines; each must end with CR LF, a line without it is
// returned as it stands so a test sees it.
QList<QByteArray> crlfLines(const QByteArray& bytes);
// Whether a log line is a whole record: date\time\total\samples\unit\ and nothing else.
bool isWholeRecord(const QByteArray& line);
// Whether a trace box has the colour at a point (in its coordinates) or a pixel next to it.
bool drawnAt(const TraceBox* box, QPointF user, const QColor& colour);

} // namespace corvane::test
