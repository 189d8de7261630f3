#pragma once
// The whole program as the user meets it, with the modal boxes, the beeps and the end of the
// program caught so a test can run it unattended, and every message window report kept as
// the window showed it.
#include "support/FakeDesktop.h"
#include "support/TestData.h"
#include "support/WaitUntil.h"

#include "core/Clock.h"
#include "device/SerialLink.h"
#include "ui/Program.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace corvane::test {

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
};

class ProgramHarness {
public:
    ProgramHarness(SerialLink& link, const Clock& clock);
    ~ProgramHarness();

    // Start-up as the program runs it, then the main window shown.
    bool startUp();

    // Clicks a button (or option button) of a window by its control name; a control that is
    // missing or hidden fails the test instead, since the user could not click it.
    void clickMain(const QString& name);
    void clickRecall(const QString& name);
    void setRecallText(const QString& name, const QString& text);
    // Shown as the user sees it: Start hidden and Stop shown while running.
    bool mainShows(const QString& name) const;
    // A refused open is tried again every 10 ms, so the set-up's retries run out quickly.
    void quickRetries();

    FakeDesktop desktop;
    Program program;
    std::vector<ShownBox> boxes;
    std::vector<ShownReport> reports;
    int programEnds = 0;

private:
    static void click(QWidget& window, const QString& name);
};

// A log or settings file cut into its lines; each must end with CR LF, a line without it is
// returned as it stands so a test sees it.
QList<QByteArray> crlfLines(const QByteArray& bytes);
// Whether a log line is a whole record: date\time\total\samples\unit\ and nothing else.
bool isWholeRecord(const QByteArray& line);

} // namespace corvane::test
