#include "device/QtSerialLink.h"

#include "device/SerialPortErrors.h"
#include "device/SerialPortMap.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace corvane {

namespace {

// Whether this process may open the device at all, which tells a missing right apart from
// a port another program holds (QSerialPort calls both a permission error). The mode bits
// alone cannot say: root passes them, and a device on a disk mounted nodev, or one a
// security module guards, refuses the open all the same. So a device the mode lets us read
// is opened once, without waiting and without becoming our terminal: a port that is only
// locked or held exclusively by another program opens (or reads busy), a forbidden one
// does not.
bool mayOpen(const QString& device)
{
    const QByteArray path = QFile::encodeName(device);
    if (::access(path.constData(), R_OK) != 0)
        return false;
    int fd;
    do {
        fd = ::open(path.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno != EACCES && errno != EPERM;
}

} // namespace

QtSerialLink::QtSerialLink(QObject* parent)
    : SerialLink(parent),
      m_resolver([](int comPort) { return serialDevicePath(comPort, listedSerialPorts()); })
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialLink::readyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialLink::onError);
}

QtSerialLink::~QtSerialLink() = default;

void QtSerialLink::setDeviceResolver(DeviceResolver resolver) { m_resolver = std::move(resolver); }

void QtSerialLink::setDeviceChoice(const DeviceChoice& choice)
{
    m_choice = choice;
    if (m_port.isOpen())
        m_port.setBaudRate(lineSpeed());
}

PortIdentity QtSerialLink::portInUse() const
{
    if (m_port.isOpen())
        return m_openPort;
    return portOpenedBy(m_portNumber, m_choice, numberedDevice(m_portNumber));
}

void QtSerialLink::setReadLength(int length) { m_readLength = length; }

void QtSerialLink::setPortNumber(int comPort)
{
    if (comPort == m_portNumber)
        return;
    m_portNumber = comPort;
    if (m_port.isOpen())
        setOpen(false);
}

void QtSerialLink::setBaudRate(qint32 baud)
{
    if (baudFromTable(baud) == 0)
        return;
    m_baudRate = baud;
    if (m_port.isOpen())
        m_port.setBaudRate(lineSpeed());
}

void QtSerialLink::setOpen(bool open)
{
    if (!open) {
        if (m_port.isOpen())
            m_port.close();
        return;
    }
    if (m_port.isOpen())
        return;

    const PortIdentity port = portInUse();
    const QString device = port.device;
    if (device.isEmpty())
        throw portOpenError(port, QSerialPort::DeviceNotFoundError, true, QString(), m_advice);
    m_port.setPortName(device);
    m_port.setBaudRate(lineSpeed());
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    m_port.setReadBufferSize(kReadBufferBytes);
    // Read only: the device is never sent anything.
    if (!m_port.open(QIODevice::ReadOnly)) {
        const QSerialPort::SerialPortError error = m_port.error();
        const QString qtText = m_port.errorString();
        m_port.clearError();
        throw portOpenError(port, error, mayOpen(device), qtText, m_advice);
    }
    m_openPort = port;
}

bool QtSerialLink::isOpen() const { return m_port.isOpen(); }

QByteArray QtSerialLink::read()
{
    if (!m_port.isOpen() || m_readLength < 1)
        return {};
    return m_port.read(m_readLength);
}

QString QtSerialLink::deviceName() const { return portInUse().device; }

bool QtSerialLink::hasWaiting() const
{
    if (!m_port.isOpen())
        return false;
    if (m_port.bytesAvailable() > 0)
        return true;
    int pending = 0; // in the system's buffer, not yet read by the port
    return ::ioctl(int(m_port.handle()), FIONREAD, &pending) == 0 && pending > 0;
}

bool QtSerialLink::isBackedUp() const { return m_port.isOpen() && m_port.bytesAvailable() >= kReadBufferBytes; }

void QtSerialLink::onError(QSerialPort::SerialPortError error)
{
    // A failed open is reported by setOpen itself; only a line that dies while open ends here.
    if (!m_port.isOpen())
        return;
    // An unplugged adapter reads EIO (a resource error); a hung-up line reads end of file,
    // which QSerialPort reports as a read error again and again for as long as the port stays open.
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return;
    const RuntimeError lost = portLostError(m_openPort, m_advice);
    m_port.clearError();
    m_port.close();
    emit failed(lost);
}

} // namespace corvane
