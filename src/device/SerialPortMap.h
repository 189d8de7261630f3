#pragma once
// Which device file each port number names on this machine.
#include <QString>
#include <vector>

namespace corvane {

struct SerialPortEntry {
    QString portName;       // "ttyUSB0"
    QString systemLocation; // "/dev/ttyUSB0"
};

// Port n is the n-th usable serial port: the on-board ttyS* ports first, then USB adapters
// (ttyUSB*), then ACM adapters (ttyACM*), each in name order with numbers compared as numbers;
// other kinds of port are left out. Where fewer are listed, port n is /dev/ttyS(n-1), which
// is what COM1 and COM2 have always been. An empty text for a number below 1.
QString serialDevicePath(int comPort, const std::vector<SerialPortEntry>& listed);

// What the system lists now.
std::vector<SerialPortEntry> listedSerialPorts();

} // namespace corvane
