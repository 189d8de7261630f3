/*
 * Builds the tooltip and context menu of the port buttons from three sources: the choice held
 * here, the ports the line lists and the device the line has open. Each tooltip or menu reads them
 * afresh and stores nothing. A click on a menu entry goes through choose, the one place after
 * construction that changes the held choice: it writes the file, then updates the copy here, then
 * the line, and last tells listeners.
 */
#include "ui/PortChoiceMenu.h"

#include "core/NumberText.h"
#include "core/RuntimeError.h"
#include "device/PortChooser.h"
#include "device/SerialLink.h"
#include "device/SerialPortErrors.h"
#include "ui/MainWindow.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>
#include <QWidget>

namespace corvane {

namespace {

// True when both paths lead to the same device, also through symbolic links: a link that points to
// /dev/ttyUSB0 matches /dev/ttyUSB0 itself. The canonical path of a missing file is empty, so two
// different names that both lead nowhere do not match.
bool sameDevice(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

// Copies the choice but neither writes it nor hands it to the line, which the caller does. The
// line is kept by reference and must outlive this object.
PortChoiceMenu::PortChoiceMenu(MainWindow* mainWindow, PortChooser& line, const DeviceChoice& choice, const QString& folder)
    : PortButtonOffer(mainWindow), m_line(line), m_choice(choice), m_folder(folder)
{
}

PortChoiceMenu::~PortChoiceMenu() = default;

std::vector<SerialPortEntry> PortChoiceMenu::listed() const { return m_line.listPorts(); }

qint32 PortChoiceMenu::speedInUse() const
{
    // The choice's own rate wins, with 0 meaning that it names none; next comes the settings' rate
    // if the table knows it, else 2400.
    if (m_choice.baudRate != 0)
        return m_choice.baudRate;
    const qint32 fromSettings = baudFromTable(m_settingsBaud);
    return fromSettings != 0 ? fromSettings : 2400;
}

QString PortChoiceMenu::tooltipText(int index) const
{
    const QString own = ownTooltip(index);
    const int comPort = index + 1;
    const std::vector<SerialPortEntry> ports = listed();
    const PortIdentity port = portOpenedBy(comPort, m_choice, m_line.numberedDevice(comPort));
    QString opens = port.device.isEmpty() ? QStringLiteral("No serial port has this number")
                                          : QStringLiteral("Opens ") + portWithDetails(port.device, ports);
    const QString open = m_line.openDevice();
    const bool isOpen = !open.isEmpty() && sameDevice(open, port.device);
    // A numbered port with no device behind it (a second on-board port that this machine
    // lacks), or a chosen device that is not plugged in; an open port is there, whatever
    // its name says now.
    if (!port.device.isEmpty() && !isOpen && !QFileInfo::exists(port.device))
        opens += port.chosen ? QStringLiteral(", not plugged in now (waited for),")
                             : QStringLiteral(", not on this computer now,");
    // The notes on a missing device end in a comma so that the sentence runs on here: "Opens
    // /dev/ttyUSB0, not plugged in now (waited for), at 2400 baud".
    opens += QStringLiteral(" at ") + numberText(speedInUse()) + QStringLiteral(" baud");
    if (port.chosen)
        opens += QStringLiteral(", the port chosen in ") + kDeviceChoiceFileName;
    // A choice made while logging applies from the next Start.
    if (!open.isEmpty() && !isOpen)
        opens += QStringLiteral("\nOpen now: ") + open + QStringLiteral(" until Stop");
    return own + QLatin1Char('\n') + opens + QStringLiteral("\nRight-click to choose another serial port");
}

QMenu* PortChoiceMenu::makeMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("PortChoiceMenu"));
    menu->setToolTipsVisible(true);
    const std::vector<SerialPortEntry> ports = listed();

    // The group is exclusive, so the numbered entry and the listed devices share one tick; as a
    // child of the menu it is deleted with it.
    auto* devices = new QActionGroup(menu);
    QAction* numbered = menu->addAction(QStringLiteral("Com 1 and Com 2 as numbered: %1 and %2")
                                            .arg(m_line.numberedDevice(1), m_line.numberedDevice(2)));
    numbered->setObjectName(QStringLiteral("NumberedPorts"));
    numbered->setCheckable(true);
    numbered->setChecked(m_choice.device.isEmpty());
    devices->addAction(numbered);
    // The speed is read from m_choice at the click, not when the menu is built, so changing the
    // device keeps the current speed.
    connect(numbered, &QAction::triggered, this, [this] { choose({QString(), m_choice.baudRate}); });

    menu->addSection(QStringLiteral("Serial ports found"));
    // Starts true when no device is chosen, as the numbered entry then carries the tick and no
    // extra entry is needed below.
    bool chosenListed = m_choice.device.isEmpty();
    for (const SerialPortEntry& entry : usableSerialPorts(ports)) {
        const QString stable = stableDevicePath(entry.systemLocation);
        QAction* action = menu->addAction(portWithDetails(stable, ports));
        action->setObjectName(QStringLiteral("Port ") + stable);
        action->setCheckable(true);
        // Compared as devices rather than as text, so a choice stored under another link to the
        // same port still ticks its entry.
        const bool isChosen = !m_choice.device.isEmpty() && sameDevice(m_choice.device, stable);
        action->setChecked(isChosen);
        chosenListed = chosenListed || isChosen;
        devices->addAction(action);
        connect(action, &QAction::triggered, this, [this, stable] { choose({stable, m_choice.baudRate}); });
    }
    if (!chosenListed) {
        // Not among the ports the system lists (a link the user made, a pseudo-terminal), or not there.
        const QString open = m_line.openDevice();
        // The open device is asked first: equal names match even when the path no longer exists,
        // so a port still held open is not called unplugged.
        const bool there = (!open.isEmpty() && sameDevice(open, m_choice.device)) || QFileInfo::exists(m_choice.device);
        QAction* unlisted = menu->addAction(m_choice.device + (there ? QStringLiteral(" (chosen)")
                                                                   : QStringLiteral(" (chosen, not plugged in)")));
        unlisted->setCheckable(true);
        unlisted->setChecked(true);
        // Disabled because it only shows the present choice; picking another entry is the way to
        // leave it.
        unlisted->setEnabled(false);
    }

    QMenu* speeds = menu->addMenu(QStringLiteral("Line speed"));
    speeds->setObjectName(QStringLiteral("LineSpeedMenu"));
    auto* rates = new QActionGroup(speeds);
    for (qint32 rate : kBaudTable) {
        const bool usual = rate == 2400;
        QAction* action = speeds->addAction(numberText(rate) + QStringLiteral(" baud") +
                                            (usual ? QStringLiteral(" (the usual)") : QString()));
        action->setCheckable(true);
        action->setChecked(speedInUse() == rate);
        rates->addAction(action);
        connect(action, &QAction::triggered, this, [this, rate, usual] {
            choose({m_choice.device, usual ? 0 : rate});
        });
    }
    return menu;
}

void PortChoiceMenu::choose(const DeviceChoice& choice)
{
    // The file comes first: if writing throws a RuntimeError, the held choice and the line stay as
    // they were and only choiceRefused is sent.
    try {
        writeDeviceChoice(choice, m_folder);
    } catch (const RuntimeError& error) {
        emit choiceRefused(error);
        return;
    }
    m_choice = choice;
    m_line.setDeviceChoice(choice);
    emit choiceTaken(choice);
}

} // namespace corvane
