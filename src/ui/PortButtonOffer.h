#pragma once
// What the main window's two port buttons show beyond their captions: a tooltip in place of the
// button's own and a context menu, both made by a subclass (the port choice of the program, the
// demo's note). This class watches the buttons and brings them up; it runs on the window thread.
#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QMenu;
class QWidget;

namespace corvane {

class MainWindow;

class PortButtonOffer : public QObject {
    Q_OBJECT
public:
    ~PortButtonOffer() override;

    // The tooltip of port button `index` (0 or 1).
    virtual QString tooltipText(int index) const = 0;
    // The menu as the right button brings it up now; owned by the caller.
    virtual QMenu* makeMenu(QWidget* parent) = 0;

protected:
    explicit PortButtonOffer(MainWindow* mainWindow);

    // The button's own tooltip text, which stays as it is; empty when there is no such button.
    QString ownTooltip(int index) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QAbstractButton> m_buttons[2];
    QPointer<QMenu> m_shown;
};

} // namespace corvane
