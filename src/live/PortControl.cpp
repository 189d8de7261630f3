/*
 * Copies the module's port settings to the serial link; OpenPort opens last, once they are set,
 * while RepeatPortSettings touches neither baud rate nor open state.
 */
#include "live/PortControl.h"

namespace corvane {

void OpenPort(SerialLink& link, const CorvaneModule& module)
{
    link.setReadLength(1);
    link.setPortNumber(module.ComPort);
    if (const qint32 baud = baudFromTable(module.BaudRate))
        link.setBaudRate(baud);
    link.setOpen(true);
}

void RepeatPortSettings(SerialLink& link, const CorvaneModule& module)
{
    link.setReadLength(1);
    link.setPortNumber(module.ComPort);
}

void ClosePort(SerialLink& link) { link.setOpen(false); }

} // namespace corvane
