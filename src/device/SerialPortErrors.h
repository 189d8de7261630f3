#pragma once
// The run-time errors of the serial line, worded so a person knows which device failed and
// what to do about it. Each carries its own explanation for the message window: the numbers
// are those of the disk's failures, whose texts would send the user looking at the disk.
//
// The window program tells of its buttons (Stop, Start, the right-click menu); a program
// without buttons (corvane-logger) tells what to run instead and names a port one way
// throughout: "Com 1 (/dev/ttyS0)", or the path of a port chosen by path.
#include "core/RuntimeError.h"
#include "device/SerialPortMap.h"

#include <QSerialPort>
#include <QString>

namespace corvane {

enum class PortAdvice {
    Window,  // what to click
    Service, // what to run
};

// An open that failed. readable: whether this user may read the device file at all, which
// tells a missing permission apart from a port another program holds (both reach us as
// QSerialPort::PermissionError). qtText is QSerialPort's own wording, kept for the unusual cases.
RuntimeError portOpenError(const PortIdentity& port, QSerialPort::SerialPortError error, bool readable,
                           const QString& qtText, PortAdvice advice = PortAdvice::Window);

// The line failed while open: the device was unplugged or the line hung up.
RuntimeError portLostError(const PortIdentity& port, PortAdvice advice = PortAdvice::Window);

// The port as a program without buttons names it: "Com 1 (/dev/ttyS0)", or a chosen path.
QString servicePortName(const PortIdentity& port);

} // namespace corvane
