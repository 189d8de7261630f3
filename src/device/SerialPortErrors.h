#pragma once
// The run-time errors of the serial line, worded so a person knows which device failed and
// what to do about it. Each carries its own explanation for the message window: the numbers
// are those of the disk's failures, whose texts would send the user looking at the disk.
#include "core/RuntimeError.h"
#include "device/SerialPortMap.h"

#include <QSerialPort>
#include <QString>

namespace corvane {

// An open that failed. readable: whether this user may read the device file at all, which
// tells a missing permission apart from a port another program holds (both reach us as
// QSerialPort::PermissionError). qtText is QSerialPort's own wording, kept for the unusual cases.
RuntimeError portOpenError(const PortIdentity& port, QSerialPort::SerialPortError error, bool readable,
                           const QString& qtText);

// The line failed while open: the device was unplugged or the line hung up.
RuntimeError portLostError(const PortIdentity& port);

// The device-choice file names a device that is not there; the numbered port is used instead.
RuntimeError chosenPortAbsentError(const QString& chosenDevice, const PortIdentity& instead);

} // namespace corvane
