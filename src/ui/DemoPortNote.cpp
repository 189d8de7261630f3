#include "ui/DemoPortNote.h"

#include "ui/MainWindow.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QRadioButton>
#include <QToolTip>

namespace corvane {

namespace {

const QString kNoPort = QStringLiteral("The demo has no serial port: its readings come from a simulated monitor");

} // namespace

DemoPortNote::DemoPortNote(MainWindow* mainWindow) : QObject(mainWindow)
{
    for (int i = 0; i < 2; ++i) {
        m_buttons[i] = mainWindow->portButton(i);
        if (m_buttons[i]) {
            m_buttons[i]->setContextMenuPolicy(Qt::DefaultContextMenu);
            m_buttons[i]->installEventFilter(this);
        }
    }
}

QString DemoPortNote::tooltipText(int index) const
{
    const QString own = m_buttons[index] ? m_buttons[index]->toolTip() : QString();
    return own + QLatin1Char('\n') + kNoPort;
}

QMenu* DemoPortNote::makeMenu(QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("PortChoiceMenu"));
    QAction* none = menu->addAction(kNoPort);
    none->setEnabled(false);
    return menu;
}

bool DemoPortNote::eventFilter(QObject* watched, QEvent* event)
{
    const int index = watched == m_buttons[0] ? 0 : watched == m_buttons[1] ? 1 : -1;
    if (index < 0)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ToolTip) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tooltipText(index), m_buttons[index]);
        return true;
    }
    if (event->type() == QEvent::ContextMenu) {
        if (m_shown)
            m_shown->deleteLater();
        m_shown = makeMenu(m_buttons[index]);
        m_shown->setAttribute(Qt::WA_DeleteOnClose);
        m_shown->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace corvane
