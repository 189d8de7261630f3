#include "device/SerialPortErrors.h"

namespace corvane {

namespace {

// How to reach a port the user may choose instead of this one.
QString otherPortAdvice(const PortIdentity& port)
{
    return port.chosen ? QStringLiteral("right-click Com 1 or Com 2 to choose another port")
                       : QStringLiteral("choose the other port");
}

} // namespace

RuntimeError portOpenError(const PortIdentity& port, QSerialPort::SerialPortError error, bool readable,
                           const QString& qtText)
{
    if (port.device.isEmpty()) {
        return RuntimeError(ErrorNumber::DeviceUnavailable, port.name + QStringLiteral(": no such serial port"),
                            QStringLiteral("No serial port has that number. Press Stop, choose Com 1 or Com 2, then press Start."));
    }
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return RuntimeError(ErrorNumber::DeviceUnavailable, port.name + QStringLiteral(": serial port not found"),
                            port.name + QStringLiteral(" is ") + port.device +
                                QStringLiteral(", which is not on this computer. Plug in the cable and logging "
                                               "starts by itself, or press Stop and ") +
                                otherPortAdvice(port) + QStringLiteral("."));
    case QSerialPort::PermissionError:
        if (!readable) {
            return RuntimeError(ErrorNumber::PermissionDenied, port.name + QStringLiteral(": permission denied"),
                                QStringLiteral("You may not open ") + port.device +
                                    QStringLiteral(". Add your user to the dialout group (sudo adduser $USER "
                                                   "dialout), log in again, then press Start."));
        }
        return RuntimeError(ErrorNumber::PathFileAccess, port.name + QStringLiteral(": serial port busy"),
                            QStringLiteral("Another program is using ") + port.device +
                                QStringLiteral(". Close that program: logging then starts by itself."));
    default:
        break;
    }
    return RuntimeError(ErrorNumber::DeviceIO, port.name + QStringLiteral(": cannot open the serial port"),
                        port.device + QStringLiteral(" cannot be used as a serial port (") + qtText +
                            QStringLiteral("). Press Stop and ") + otherPortAdvice(port) + QStringLiteral("."));
}

RuntimeError portLostError(const PortIdentity& port)
{
    return RuntimeError(ErrorNumber::DeviceIO, port.name + QStringLiteral(": serial line lost"),
                        port.device +
                            QStringLiteral(" stopped answering (cable pulled or line hung up) and was closed. Check "
                                           "the cable: logging goes on by itself once the device answers again."));
}

RuntimeError chosenPortAbsentError(const QString& chosenDevice, const PortIdentity& instead)
{
    return RuntimeError(ErrorNumber::DeviceUnavailable, QStringLiteral("The chosen serial port is not plugged in"),
                        kDeviceChoiceFileName + QStringLiteral(" names ") + chosenDevice + QStringLiteral(". Until it is back, ") +
                            instead.name + QStringLiteral(" (") + instead.device +
                            QStringLiteral(") is used; right-click Com 1 or Com 2 to choose a port."));
}

} // namespace corvane
