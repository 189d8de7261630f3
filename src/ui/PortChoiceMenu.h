#pragma once
// What the main window's two port buttons tell and offer beyond choosing Com 1 or Com 2: their
// tooltips name the device each opens, what the system knows of it and the line speed; their
// context menu lists every serial port the system finds and keeps the one chosen in the
// device-choice file beside the settings, with a line speed if the monitor is set to another.
// The buttons' own captions, tooltip texts and clicks are unchanged.
#include "device/DeviceChoice.h"
#include "device/SerialPortMap.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QAbstractButton;
class QMenu;
class QWidget;

namespace corvane {

class RuntimeError;

class PortChoiceMenu : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The serial ports the system lists now. Default: listedSerialPorts.
        std::function<std::vector<SerialPortEntry>()> listPorts;
        // The device a port number names. Default: serialDevicePath over listPorts.
        std::function<QString(int comPort)> numberedDevice;
        // The line takes a new choice (for the next Start).
        std::function<void(const DeviceChoice&)> apply;
        // A choice that could not be stored.
        std::function<void(const RuntimeError&)> report;
        // The speed the settings give (2400 after start-up).
        std::function<qint32()> settingsBaud;
        // The device the line has open now; empty while it is closed. Default: none.
        std::function<QString()> openDevice;
    };

    // Works on the PortUsed(0) and PortUsed(1) buttons of mainWindow; folder holds the file.
    PortChoiceMenu(QWidget* mainWindow, Hooks hooks, const DeviceChoice& choice,
                   const QString& folder = QStringLiteral("."));
    ~PortChoiceMenu() override;

    DeviceChoice choice() const { return m_choice; }
    // The port button's own tooltip and, on a line of its own, what it opens now:
    // "Select for serial port COM 1\nOpens /dev/ttyUSB0 (FT232R USB UART, FTDI, serial A5…) at 2400 baud".
    QString tooltipText(int index) const;
    // The menu as the right button brings it up now; owned by the caller.
    QMenu* makeMenu(QWidget* parent);
    // Stores the choice in the file (or removes the file for none) and hands it to the line.
    void choose(const DeviceChoice& choice);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qint32 speedInUse() const;
    std::vector<SerialPortEntry> listed() const;

    QPointer<QAbstractButton> m_buttons[2];
    Hooks m_hooks;
    DeviceChoice m_choice;
    QString m_folder;
    QPointer<QMenu> m_shown;
};

class Program;
class QtSerialLink;

// Puts the program's line under the device-choice file in folder: the line takes the file's
// choice and the port buttons get their tooltips and menu. A chosen device that is not plugged
// in is the Start's to say, once, and to wait for. For the real serial line only; the
// simulated monitor has no ports to choose.
PortChoiceMenu* installPortChoice(Program& program, QtSerialLink& link, const QString& folder = QStringLiteral("."));

} // namespace corvane
