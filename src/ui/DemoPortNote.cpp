/*
 * Puts one sentence, kNoPort, in both places: under the button's own tooltip and as the single
 * line of its context menu.
 */
#include "ui/DemoPortNote.h"

#include <QMenu>

namespace corvane {

namespace {

const QString kNoPort = QStringLiteral("The demo has no serial port: its readings come from a simulated monitor");

} // namespace

DemoPortNote::DemoPortNote(MainWindow* mainWindow) : PortButtonOffer(mainWindow) {}

QString DemoPortNote::tooltipText(int index) const
{
    return ownTooltip(index) + QLatin1Char('\n') + kNoPort;
}

QMenu* DemoPortNote::makeMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("PortChoiceMenu"));
    QAction* none = menu->addAction(kNoPort);
    // Disabled, so the line can be read but not chosen.
    none->setEnabled(false);
    return menu;
}

} // namespace corvane
