/*
 * Passes the program's desktop requests to Qt; both dialogs hold the caller until the user closes
 * them.
 */
#include "ui/DesktopServices.h"

#include <QApplication>
#include <QFileDialog>

namespace corvane {

QtDesktop::QtDesktop(std::function<void()> end) : m_end(std::move(end)) {}

void QtDesktop::showMessage(QMessageBox::Icon icon, const QString& text, QWidget* owner)
{
    QMessageBox box(icon, QStringLiteral("CorvaneMain"), text, QMessageBox::Ok, owner);
    box.exec();
}

QString QtDesktop::askSavePath(const QString& caption, const QString& suggested, QWidget* owner)
{
    return QFileDialog::getSaveFileName(owner, caption, suggested);
}

void QtDesktop::beep() { QApplication::beep(); }

void QtDesktop::endProgram()
{
    // exit(0) makes the event loop return; the code after this call still runs first.
    if (m_end)
        m_end();
    else
        QCoreApplication::exit(0);
}

} // namespace corvane
