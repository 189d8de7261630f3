#pragma once
// The serial line on the machine's serial ports, receive only.
#include "device/DeviceChoice.h"
#include "device/PortChooser.h"
#include "device/SerialLink.h"
#include "device/SerialPortErrors.h"

#include <QSerialPort>
#include <functional>

namespace corvane {

class QtSerialLink : public SerialLink, public PortChooser {
    Q_OBJECT
public:
    // From a port number to the device file it names; an empty text when it names none.
    using DeviceResolver = std::function<QString(int comPort)>;

    explicit QtSerialLink(QObject* parent = nullptr);
    ~QtSerialLink() override;

    // Replaces the system's port list, e.g. with a pseudo-terminal in tests.
    void setDeviceResolver(DeviceResolver resolver);
    // What the device-choice file says: its device is opened in place of the numbered port (an
    // open while it is absent fails as for any absent device); its speed, when it names one, is
    // used whatever setBaudRate is given. The next open takes it; an empty choice goes back to
    // the numbered port at the given rate.
    void setDeviceChoice(const DeviceChoice& choice) override;
    DeviceChoice deviceChoice() const { return m_choice; }
    // How the errors say what to do: with the window's buttons, or with commands to run.
    void setAdvice(PortAdvice advice) { m_advice = advice; }
    // The port the next open takes, or the one open: its name as the user knows it and its device.
    PortIdentity portInUse() const;
    QString openDevice() const override { return m_port.isOpen() ? m_openPort.device : QString(); }
    // The device a port number names, whatever the choice.
    std::vector<SerialPortEntry> listPorts() const override { return listedSerialPorts(); }
    QString numberedDevice(int comPort) const override { return m_resolver ? m_resolver(comPort) : QString(); }
    // The speed the line is opened at.
    qint32 lineSpeed() const override { return m_choice.baudRate != 0 ? m_choice.baudRate : m_baudRate; }

    void setReadLength(int length) override;
    // A different number while open closes the port; the next open uses the new one.
    void setPortNumber(int comPort) override;
    // Only rates of the baud table are taken; any other keeps the rate in use (2400 at first).
    void setBaudRate(qint32 baud) override;
    void setOpen(bool open) override;
    bool isOpen() const override;
    QByteArray read() override;
    QString deviceName() const override;
    bool isBackedUp() const override;
    bool hasWaiting() const override;
    // The characters read from the device and not yet taken: never more than kReadBufferBytes.
    qint64 bufferedBytes() const { return m_port.isOpen() ? m_port.bytesAvailable() : 0; }
    // Past this the port is not read until some of it has been taken, so a line faster than
    // its reader costs a bounded amount of memory (64 KiB: over five seconds at 115200 baud).
    static constexpr qint64 kReadBufferBytes = 64 * 1024;

    int portNumber() const { return m_portNumber; }
    qint32 baudRate() const { return m_baudRate; }

private:
    void onError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    DeviceResolver m_resolver;
    PortIdentity m_openPort;
    DeviceChoice m_choice;
    PortAdvice m_advice = PortAdvice::Window;
    int m_readLength = 1;
    int m_portNumber = 1;
    qint32 m_baudRate = 2400;
};

} // namespace corvane
