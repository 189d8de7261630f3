#pragma once
// What the main window's two port buttons tell and offer beyond choosing Com 1 or Com 2: their
// tooltips name the device each opens, what the system knows of it and the line speed; their
// context menu lists every serial port the system finds and keeps the one chosen in the
// device-choice file beside the settings, with a line speed if the monitor is set to another.
// The buttons' own captions, tooltip texts and clicks are unchanged.
#include "core/RuntimeError.h"
#include "device/DeviceChoice.h"
#include "device/SerialPortMap.h"
#include "ui/PortButtonOffer.h"

#include <QString>
#include <vector>

namespace corvane {

class PortChooser;

class PortChoiceMenu : public PortButtonOffer {
    Q_OBJECT
public:
    // Works on the two port buttons of mainWindow for line, which lists the ports and takes a
    // new choice (for the next Start); folder holds the file.
    PortChoiceMenu(MainWindow* mainWindow, PortChooser& line, const DeviceChoice& choice,
                   const QString& folder = QStringLiteral("."));
    ~PortChoiceMenu() override;

    DeviceChoice choice() const { return m_choice; }
    // The speed the settings give, used where the choice names none (2400 unless set).
    void setSettingsBaud(qint32 baud) { m_settingsBaud = baud; }
    // The port button's own tooltip and, on a line of its own, what it opens now:
    // "Select for serial port COM 1\nOpens /dev/ttyUSB0 (FT232R USB UART, FTDI, serial A5…) at 2400 baud".
    QString tooltipText(int index) const override;
    // The menu as the right button brings it up now; owned by the caller.
    QMenu* makeMenu(QWidget* parent) override;
    // Stores the choice in the file (or removes the file for none) and hands it to the line.
    void choose(const DeviceChoice& choice);

signals:
    // A choice that could not be stored, and so was not taken.
    void choiceRefused(const corvane::RuntimeError& error);
    // A choice stored and handed to the line.
    void choiceTaken(const corvane::DeviceChoice& choice);

private:
    qint32 speedInUse() const;
    std::vector<SerialPortEntry> listed() const;

    PortChooser& m_line;
    qint32 m_settingsBaud = 2400;
    DeviceChoice m_choice;
    QString m_folder;
};

} // namespace corvane
