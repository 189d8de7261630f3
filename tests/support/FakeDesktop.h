#pragma once
// A desktop for tests: the program's modal boxes, save dialogs, beeps and ends are handed to
// the test instead of the screen. Each does nothing until the test says what it should do.
#include "ui/DesktopServices.h"

#include <functional>

namespace corvane::test {

class FakeDesktop final : public DesktopServices {
public:
    std::function<void(QMessageBox::Icon icon, const QString& text)> onMessage;
    // Gives the chosen path for a dialog's caption and suggested path; cancelled when unset.
    std::function<QString(const QString& caption, const QString& suggested)> onAskPath;
    std::function<void()> onBeep;
    std::function<void()> onEnd;

    void showMessage(QMessageBox::Icon icon, const QString& text, QWidget*) override
    {
        if (onMessage)
            onMessage(icon, text);
    }
    QString askSavePath(const QString& caption, const QString& suggested, QWidget*) override
    {
        return onAskPath ? onAskPath(caption, suggested) : QString();
    }
    void beep() override
    {
        if (onBeep)
            onBeep();
    }
    void endProgram() override
    {
        if (onEnd)
            onEnd();
    }
};

} // namespace corvane::test
