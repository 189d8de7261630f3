#pragma once
// OpenPort and ClosePort: what the main window's procedures pass to the serial line.
#include "core/CorvaneModule.h"
#include "device/SerialLink.h"

namespace corvane {

// Read length 1, port number ComPort, the baud rate only when BaudRate is in the baud table
// (otherwise the line keeps the rate it had), then open. Throws RuntimeError.
void OpenPort(SerialLink& link, const CorvaneModule& module);
// The settings the routine repeats with the port already open: read length 1, port number.
void RepeatPortSettings(SerialLink& link, const CorvaneModule& module);
void ClosePort(SerialLink& link);

} // namespace corvane
