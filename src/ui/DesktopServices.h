#pragma once
// What the program asks of the desktop beyond its own windows: a modal box, a file to save to,
// the beep and the end of the whole program. The program is given one when it is made; tests give their own,
// to see the boxes, beeps and ends without anyone at the screen.
#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace corvane {

class DesktopServices {
public:
    virtual ~DesktopServices() = default;
    // A modal box captioned "CorvaneMain" with one OK button, over owner; returns once it is closed.
    virtual void showMessage(QMessageBox::Icon icon, const QString& text, QWidget* owner) = 0;
    // The save dialog over owner, with its caption and a suggested path: the path chosen, or
    // an empty text when the user cancelled.
    virtual QString askSavePath(const QString& caption, const QString& suggested, QWidget* owner) = 0;
    virtual void beep() = 0;
    // Ends the whole program at once.
    virtual void endProgram() = 0;
};

// The desktop the program runs on.
class QtDesktop final : public DesktopServices {
public:
    // end: how the program ends; without one the event loop is asked to quit.
    explicit QtDesktop(std::function<void()> end = {});

    void showMessage(QMessageBox::Icon icon, const QString& text, QWidget* owner) override;
    QString askSavePath(const QString& caption, const QString& suggested, QWidget* owner) override;
    void beep() override;
    void endProgram() override;

private:
    std::function<void()> m_end;
};

} // namespace corvane
