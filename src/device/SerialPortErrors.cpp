/*
 * Turns a failed open or a lost line into a RuntimeError with a short title and a text telling the
 * user what to do. portOpenError picks one of two parallel builders by the advice wanted: one
 * speaks of the window's buttons, the other of commands to run. Both sort the failure the same
 * way, first by a missing device, then by the port's error code, and a permission error further by
 * whether the device may be opened at all. portLostError covers a line that fails after it was
 * opened.
 */
#include "device/SerialPortErrors.h"

namespace corvane {

namespace {

// How to reach a port the user may choose instead of this one.
QString otherPortAdvice(const PortIdentity& port)
{
    // A fragment without capital or full stop, because the callers place it after "press Stop and"
    // and end the sentence themselves.
    return port.chosen ? QStringLiteral("right-click Com 1 or Com 2 to choose another port")
                       : QStringLiteral("choose the other port");
}

// A complete sentence that ends the message, so the text joined before it has to finish with a
// space.
const QString kRunAnotherPort = QStringLiteral(
    "To log from another port, run corvane-logger --device PATH (corvane --device list shows the ports).");

// Two arguments matter in one case each: readable only for a permission error, qtText only for an
// error without a case of its own.
RuntimeError windowOpenError(const PortIdentity& port, QSerialPort::SerialPortError error, bool readable,
                             const QString& qtText)
{
    // Tested before the error code, since the later texts name the device. QtSerialLink::setOpen
    // reports a number without a device as DeviceNotFoundError, which would otherwise give a
    // sentence with a gap where the path belongs.
    if (port.device.isEmpty()) {
        return RuntimeError(ErrorNumber::DeviceUnavailable, port.name + QStringLiteral(": no such serial port"),
                            QStringLiteral("No serial port has that number. Press Stop, choose Com 1 or Com 2, then press Start."));
    }
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        // A chosen device is told by its path alone, while a numbered port needs both its name and
        // the device that the name stands for.
        if (port.chosen) {
            return RuntimeError(ErrorNumber::DeviceUnavailable, QStringLiteral("The chosen serial port is not plugged in"),
                                port.device + QStringLiteral(" is not plugged in; logging starts by itself when it is. "
                                                             "To use another port, right-click Com 1 or Com 2."));
        }
        return RuntimeError(ErrorNumber::DeviceUnavailable, port.name + QStringLiteral(": serial port not found"),
                            port.name + QStringLiteral(" is ") + port.device +
                                QStringLiteral(", which is not on this computer. Plug in the cable and logging "
                                               "starts by itself, or press Stop and ") +
                                otherPortAdvice(port) + QStringLiteral("."));
    case QSerialPort::PermissionError:
        // QSerialPort gives the same code for a missing right and for a port held by another
        // program. The first needs a change to the user's groups, the second only that the other
        // program lets go, so they get different error numbers and advice.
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
    // The remaining codes end here, and the port's own error string, in parentheses, is the one
    // detail that tells them apart.
    return RuntimeError(ErrorNumber::DeviceIO, port.name + QStringLiteral(": cannot open the serial port"),
                        port.device + QStringLiteral(" cannot be used as a serial port (") + qtText +
                            QStringLiteral("). Press Stop and ") + otherPortAdvice(port) + QStringLiteral("."));
}

// Gives the same error number as windowOpenError in each case, so the number does not depend on
// the advice. A case added to one belongs in the other too.
RuntimeError serviceOpenError(const PortIdentity& port, QSerialPort::SerialPortError error, bool readable,
                              const QString& qtText)
{
    // Can be built before the device is tested, because servicePortName leaves out the parentheses
    // when there is no device.
    const QString name = servicePortName(port);
    if (port.device.isEmpty()) {
        return RuntimeError(ErrorNumber::DeviceUnavailable, name + QStringLiteral(": no such serial port"),
                            QStringLiteral("No serial port has that number. Run corvane-logger with --port 1, "
                                           "--port 2 or --device PATH."));
    }
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        if (port.chosen) {
            return RuntimeError(ErrorNumber::DeviceUnavailable, QStringLiteral("The chosen serial port is not plugged in"),
                                port.device + QStringLiteral(" is not plugged in; logging starts by itself when it is. ")
                                    + kRunAnotherPort);
        }
        return RuntimeError(ErrorNumber::DeviceUnavailable, name + QStringLiteral(": serial port not found"),
                            port.device + QStringLiteral(" is not on this computer. Plug in the cable and logging "
                                                         "starts by itself. ") + kRunAnotherPort);
    case QSerialPort::PermissionError:
        if (!readable) {
            return RuntimeError(ErrorNumber::PermissionDenied, name + QStringLiteral(": permission denied"),
                                QStringLiteral("You may not open ") + port.device +
                                    QStringLiteral(". Add the user to the dialout group (sudo adduser $USER dialout), "
                                                   "then run systemctl --user restart corvane-logger, after logging "
                                                   "out everywhere if the user manager lingers (it keeps the groups "
                                                   "it started with)."));
        }
        return RuntimeError(ErrorNumber::PathFileAccess, name + QStringLiteral(": serial port busy"),
                            QStringLiteral("Another program is using ") + port.device +
                                QStringLiteral(". Close that program: logging then starts by itself."));
    default:
        break;
    }
    return RuntimeError(ErrorNumber::DeviceIO, name + QStringLiteral(": cannot open the serial port"),
                        port.device + QStringLiteral(" cannot be used as a serial port (") + qtText +
                            QStringLiteral("). ") + kRunAnotherPort);
}

} // namespace

QString servicePortName(const PortIdentity& port)
{
    // A chosen port gives its path and a numbered one without a device just its name, which avoids
    // an empty "()". Otherwise both appear: name "Com 1" with device "/dev/ttyS0" gives "Com 1
    // (/dev/ttyS0)".
    if (port.chosen || port.device.isEmpty())
        return port.chosen ? port.device : port.name;
    return port.name + QStringLiteral(" (") + port.device + QLatin1Char(')');
}

RuntimeError portOpenError(const PortIdentity& port, QSerialPort::SerialPortError error, bool readable,
                           const QString& qtText, PortAdvice advice)
{
    return advice == PortAdvice::Window ? windowOpenError(port, error, readable, qtText)
                                        : serviceOpenError(port, error, readable, qtText);
}

RuntimeError portLostError(const PortIdentity& port, PortAdvice advice)
{
    const QString name = advice == PortAdvice::Window ? port.name : servicePortName(port);
    // Shares DeviceIO with the general open failure, so only the text tells a lost line from a
    // port that could not be opened.
    return RuntimeError(ErrorNumber::DeviceIO, name + QStringLiteral(": serial line lost"),
                        port.device +
                            QStringLiteral(" stopped answering (cable pulled or line hung up) and was closed. Check "
                                           "the cable: logging goes on by itself once the device answers again."));
}

} // namespace corvane
