#pragma once
// The message window "CorvaneShowError": reports a run-time failure with the system's
// part (description, number) and the program's part (the step or file in hand and an
// explanation). It never holds up the routine that reports: it is shown non-modal and
// stays up while the program goes on. OK hides it; its close box destroys it, and the
// next report creates it afresh.
#include "core/RuntimeError.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;

namespace corvane {

struct CorvaneModule;
class CaptionButton;

class CorvaneShowError : public QWidget {
    Q_OBJECT
public:
    explicit CorvaneShowError(QWidget* owner = nullptr);

    // Fills the window for the error in hand and returns at once, without waiting for OK.
    // Afterwards the module's MessageText is the default and its ErrorContext as takeErrorReport
    // leaves it.
    void WaitResponse(CorvaneModule& module, const RuntimeError& error);

signals:
    // The close box: the window goes, and the next report makes a new one.
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_description; // Label2
    QLabel* m_number;      // Label3
    QLabel* m_context;     // Label7
    QLabel* m_explanation; // Label1
    CaptionButton* m_ok;   // Exit
};

// The message window of one program: made over its owner at the first report, shown again
// after OK, and made afresh after its close box.
class MessageWindowReporter : public QObject {
    Q_OBJECT
public:
    // beep: the system beep that goes with every report.
    MessageWindowReporter(CorvaneModule& module, std::function<void()> beep, QWidget* owner = nullptr);
    ~MessageWindowReporter() override;

    // Beeps, shows the window (making it when there is none) and reports the error in it.
    // Returns at once. The program keeps no file open between operations, so there is none
    // to close here.
    void report(const RuntimeError& error);
    // The window in use, or nullptr before the first report and after its close box.
    CorvaneShowError* window() const { return m_window; }

signals:
    // A report stands in the window, its texts in place.
    void shown(corvane::CorvaneShowError* window);

private:
    CorvaneModule& m_module;
    std::function<void()> m_beep;
    QWidget* m_owner;
    QPointer<CorvaneShowError> m_window;
};

} // namespace corvane
