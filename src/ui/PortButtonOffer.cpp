/*
 * Puts one event filter on the two port buttons and answers their tooltip and context-menu events,
 * while every other event goes on to the base class. The content comes from the subclass's
 * tooltipText and makeMenu, asked for anew at each event, so it follows the state of that moment.
 * The constructor calls neither, as the subclass is not yet built then.
 */
#include "ui/PortButtonOffer.h"

#include "ui/MainWindow.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QRadioButton>
#include <QToolTip>

namespace corvane {

PortButtonOffer::PortButtonOffer(MainWindow* mainWindow) : QObject(mainWindow)
{
    for (int i = 0; i < 2; ++i) {
        m_buttons[i] = mainWindow->portButton(i);
        if (m_buttons[i]) {
            m_buttons[i]->setContextMenuPolicy(Qt::DefaultContextMenu);
            m_buttons[i]->installEventFilter(this);
        }
    }
}

PortButtonOffer::~PortButtonOffer() = default;

QString PortButtonOffer::ownTooltip(int index) const
{
    return index >= 0 && index < 2 && m_buttons[index] ? m_buttons[index]->toolTip() : QString();
}

bool PortButtonOffer::eventFilter(QObject* watched, QEvent* event)
{
    const int index = watched == m_buttons[0] ? 0 : watched == m_buttons[1] ? 1 : -1;
    if (index < 0)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ToolTip) {
        // Shown in place of the button's own tooltip, which stays as it is.
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tooltipText(index), m_buttons[index]);
        return true;
    }
    if (event->type() == QEvent::ContextMenu) {
        // WA_DeleteOnClose deletes a closed menu and the QPointer then reads null, so only a menu
        // not yet deleted is dropped here, before its pointer is overwritten.
        if (m_shown)
            m_shown->deleteLater();
        m_shown = makeMenu(m_buttons[index]);
        m_shown->setAttribute(Qt::WA_DeleteOnClose);
        m_shown->popup(static_cast<QContextMenuEvent*>(event)->globalPos()); // never waits for a choice
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace corvane
