#include "device/SerialPortErrors.h"

#include "core/NumberText.h"

namespace corvane {

namespace {

QString portLabel(int comPort, const QString& device)
{
    const QString name = QStringLiteral("COM") + numberText(comPort);
    return device.isEmpty() ? name : name + QStringLiteral(" (") + device + QStringLiteral(")");
}

} // namespace

RuntimeError portOpenError(int comPort, const QString& device, QSerialPort::SerialPortError error,
                           bool readable, const QString& qtText)
{
    const QString port = portLabel(comPort, device);
    if (device.isEmpty()) {
        return RuntimeError(ErrorNumber::DeviceUnavailable,
                            port + QStringLiteral(": device unavailable, no serial port has that number. "
                                                  "Choose Com 1 or Com 2."));
    }
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return RuntimeError(ErrorNumber::DeviceUnavailable,
                            port + QStringLiteral(": device unavailable, there is no such device. "
                                                  "Plug in the monitor's cable or choose the other port."));
    case QSerialPort::PermissionError:
        if (!readable) {
            return RuntimeError(ErrorNumber::PermissionDenied,
                                port + QStringLiteral(": permission denied. To use serial ports, add your user "
                                                      "to the dialout group: sudo adduser $USER dialout, then "
                                                      "log in again."));
        }
        return RuntimeError(ErrorNumber::PathFileAccess,
                            port + QStringLiteral(": the port is busy, another program is using it (") + qtText +
                                QStringLiteral("). Close that program, then press Start again."));
    default:
        break;
    }
    return RuntimeError(ErrorNumber::DeviceIO,
                        port + QStringLiteral(": cannot be opened as a serial port (") + qtText + QStringLiteral(")."));
}

RuntimeError portLostError(int comPort, const QString& device, const QString& qtText)
{
    return RuntimeError(ErrorNumber::DeviceIO,
                        portLabel(comPort, device) +
                            QStringLiteral(": the device stopped answering and the port was closed (") + qtText +
                            QStringLiteral("). Check the cable, then press Stop and Start."));
}

} // namespace corvane
