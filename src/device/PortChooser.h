#pragma once
// What a line with serial ports to choose from offers the port menu of the window: the ports
// the system lists, the device a port number names, and a device choice to open from the
// next Start. The real serial line
// has it; the simulated monitor has no ports and so no chooser.
#include "device/DeviceChoice.h"
#include "device/SerialPortMap.h"

#include <QString>
#include <vector>

namespace corvane {

class PortChooser {
public:
    virtual ~PortChooser() = default;
    // The serial ports the system lists now.
    virtual std::vector<SerialPortEntry> listPorts() const = 0;
    // The device a port number names, whatever the choice.
    virtual QString numberedDevice(int comPort) const = 0;
    // The choice the next open takes; an empty one goes back to the numbered port.
    virtual void setDeviceChoice(const DeviceChoice& choice) = 0;
    // The device the line has open now, so the menu tells what is open; empty while closed.
    virtual QString openDevice() const { return {}; }
};

} // namespace corvane
