#pragma once
// What the main window's two port buttons tell in the demo, whose readings come from a
// simulated monitor and never from a serial port: their tooltips and their context menu say
// so. The buttons' own captions, tooltip texts and clicks are unchanged.
#include "ui/PortButtonOffer.h"

#include <QString>

namespace corvane {

class DemoPortNote : public PortButtonOffer {
    Q_OBJECT
public:
    explicit DemoPortNote(MainWindow* mainWindow);

    // The port button's own tooltip and, on a line of its own, that the demo has no port.
    QString tooltipText(int index) const override;
    // The menu as the right button brings it up: the one line that the demo has no port.
    QMenu* makeMenu(QWidget* parent) override;
};

} // namespace corvane
