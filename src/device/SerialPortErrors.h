#pragma once
// The run-time errors of the serial line, worded so a person knows which device failed and
// what to do about it.
#include "core/RuntimeError.h"

#include <QSerialPort>
#include <QString>

namespace corvane {

// An open that failed. readable: whether this user may read the device file at all, which
// tells a missing permission apart from a port another program holds (both reach us as
// QSerialPort::PermissionError). qtText is QSerialPort's own wording, kept for the unusual cases.
RuntimeError portOpenError(int comPort, const QString& device, QSerialPort::SerialPortError error,
                           bool readable, const QString& qtText);

// The line failed while open: the device was unplugged or stopped answering.
RuntimeError portLostError(int comPort, const QString& device, const QString& qtText);

} // namespace corvane
