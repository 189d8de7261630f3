#pragma once
// What the program asks of a serial line: it only ever listens.
#include "core/RuntimeError.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace corvane {

class SerialLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialLink() override = default;

    // How many characters the next read returns at most: 1 when polling, 8 or 16 for a block.
    virtual void setReadLength(int length) = 0;
    // 1 or 2: the machine's first or second serial port. Setting the same number while open is accepted.
    virtual void setPortNumber(int comPort) = 0;
    virtual void setBaudRate(qint32 baud) = 0;
    // Opens for receiving (an open port stays open) or closes. Throws RuntimeError when it cannot.
    virtual void setOpen(bool open) = 0;
    virtual bool isOpen() const = 0;
    // Up to the read length of what is waiting, consumed; "" at once when nothing is waiting.
    virtual QByteArray read() = 0;
    // Which device the port number names, for messages ("/dev/ttyS0").
    virtual QString deviceName() const = 0;
    // The speed the line runs at, where the link knows better than the baud rate it was given
    // (a device-choice file may name one); 0 when it does not.
    virtual qint32 lineSpeed() const { return 0; }
    // The characters the link holds for reading have reached its bound: the line brings them
    // faster than they are taken, and the rest wait in the system's buffer and the device's
    // flow control until some are read. False for a link without a bound.
    virtual bool isBackedUp() const { return false; }
    // Characters have come that are not read yet, in the link or in the system's buffer.
    virtual bool hasWaiting() const { return false; }

signals:
    // Characters have arrived.
    void readyRead();
    // The line failed while open (device unplugged, I/O error).
    void failed(const corvane::RuntimeError& error);
};

// The baud table, tested in this order.
constexpr qint32 kBaudTable[] = {115200, 57600, 38400, 19200, 9600, 4800, 2400};
// The table entry equal to baudRate, or 0 when none is.
qint32 baudFromTable(double baudRate);
// The table entry a typed or stored speed names, written as the table writes it ("9600",
// blanks around it allowed); 0 for any other text ("9600 baud", "1200").
qint32 baudFromText(const QString& text);
// The table for messages: "115200, 57600, 38400, 19200, 9600, 4800, 2400".
QString baudTableText();

} // namespace corvane
