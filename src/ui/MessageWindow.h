#pragma once
// The message window "CorvaneShowError": reports a run-time failure with the system's
// part (description, number) and the program's part (the step or file in hand and an
// explanation). It never holds up the routine that reports: it is shown non-modal and
// stays up while the program goes on. OK hides it; its close box destroys it, and the
// next report creates it afresh.
#include "core/RuntimeError.h"

#include <QWidget>
#include <functional>

class QLabel;

namespace corvane {

struct CorvaneModule;
class CaptionButton;

// What a report does beyond the window, set by the program.
struct MessageWindowHooks {
    // Closes every file the program holds open (settings, daily log, a log being
    // recalled); a routine that goes on after a report opens again what it needs.
    std::function<void()> closeEveryFile;
    // The system beep; empty means QApplication::beep.
    std::function<void()> beep;
};
MessageWindowHooks& messageWindowHooks();

class CorvaneShowError : public QWidget {
    Q_OBJECT
public:
    explicit CorvaneShowError(QWidget* owner = nullptr);

    // Fills the window for the error in hand and returns at once, without waiting for OK.
    // Afterwards the module's ErrorContext is empty and its MessageText the default.
    void WaitResponse(CorvaneModule& module, const RuntimeError& error);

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

// The window in use, or nullptr before the first report and after its close box.
CorvaneShowError* messageWindow();

// Shows the message window (creating it, over owner, when there is none) and reports
// the error in it. Returns at once.
void reportError(CorvaneModule& module, const RuntimeError& error, QWidget* owner = nullptr);

} // namespace corvane
