#pragma once
// Which device file each port number names on this machine.
#include "device/DeviceChoice.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace corvane {

struct SerialPortEntry {
    QString portName;       // "ttyUSB0"
    QString systemLocation; // "/dev/ttyUSB0"
    QString description;    // what the system calls it: "FT232R USB UART"
    QString manufacturer;   // "FTDI"
    QString serialNumber;   // "A50285BI"
};

// Port n is the n-th usable serial port: the on-board ttyS* ports first, then USB adapters
// (ttyUSB*), then ACM adapters (ttyACM*), each in name order with numbers compared as numbers;
// other kinds of port are left out. Where fewer are listed, port n is /dev/ttyS(n-1), which
// is what COM1 and COM2 have always been. An empty text for a number below 1.
QString serialDevicePath(int comPort, const std::vector<SerialPortEntry>& listed);

// What the system lists now.
std::vector<SerialPortEntry> listedSerialPorts();

// The usable ports in the order that numbers them (Com 1 is the first): the ports a menu offers.
std::vector<SerialPortEntry> usableSerialPorts(const std::vector<SerialPortEntry>& listed);

// A port as the user knows it: its name ("Com 2", "The chosen port") and its device file.
struct PortIdentity {
    QString name;
    QString device;      // empty when the name stands for no device at all
    bool chosen = false; // named by the device-choice file rather than by its number
};

// The port that Com n opens: the device of the choice whenever there is one, plugged in or not
// (a chosen device is the only one: while it is absent it is waited for, never stood in for by
// another port, which may be anything), else numberedDevice, the device the number names.
PortIdentity portOpenedBy(int comPort, const DeviceChoice& choice, const QString& numberedDevice);

// "Com 1", "Com 2": a numbered port as its button names it.
QString numberedPortName(int comPort);

// The link in byIdFolder that leads to device, for a name that stays when an adapter is
// plugged into another socket; the device itself where there is none (on-board ports).
QString stableDevicePath(const QString& device, const QString& byIdFolder = QStringLiteral("/dev/serial/by-id"));

// What the system knows of the port at device (through any link): its description, maker and
// serial number, as "FT232R USB UART, FTDI, serial A50285BI"; empty when nothing is listed.
QString serialPortDetails(const QString& device, const std::vector<SerialPortEntry>& listed);

// One line naming a port with what is known of it, the same in menus, tooltips, messages and
// corvane-dump --list: "/dev/ttyUSB0 (FT232R USB UART, FTDI, serial A50285BI)".
QString portWithDetails(const QString& device, const std::vector<SerialPortEntry>& listed);

// The serial ports as `corvane --device list` and `corvane-dump --list` show them, a line
// each: the port numbers first ("Com 1  /dev/ttyS0"), then every other usable port, each by its
// stable name with what is known of it; and, with a choice, the port the choice opens.
QStringList portListing(const std::vector<SerialPortEntry>& listed, const DeviceChoice& choice);

} // namespace corvane
