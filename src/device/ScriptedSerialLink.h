#pragma once
// A serial line that a test scripts: it delivers the bytes it is given, fails when told to,
// and remembers what the program set. Kept in the library so every subsystem's tests can use it.
#include "device/SerialLink.h"

#include <QByteArray>
#include <optional>

namespace corvane {

class ScriptedSerialLink : public SerialLink {
    Q_OBJECT
public:
    using SerialLink::SerialLink;

    // Queues bytes as if they had just arrived on the line. While the port is open readyRead is
    // emitted at once; bytes delivered while it is closed wait, and the next open announces them
    // with a readyRead from the event loop (never from inside setOpen).
    void deliver(const QByteArray& bytes);
    // The next count calls of setOpen(true) throw error (whether or not the port is open).
    void failNextOpens(int count, const RuntimeError& error);
    // The line fails as an unplugged device would: the port closes (not counted in closes()),
    // waiting bytes are lost, and failed() is emitted with the number and description.
    void breakLine(int number, const QString& description);

    int opens() const { return m_opens; }               // setOpen(true) calls that succeeded
    int failedOpens() const { return m_failedOpens; }   // setOpen(true) calls that threw
    int closes() const { return m_closes; }             // setOpen(false) calls
    int reads() const { return m_reads; }               // read() calls, empty ones included
    int portNumber() const { return m_portNumber; }     // last number set, 0 before any
    qint32 baudRate() const { return m_baudRate; }      // last rate set, 0 before any
    int baudRateSets() const { return m_baudRateSets; } // how often a rate was set
    int readLength() const { return m_readLength; }
    int waiting() const { return int(m_queue.size() - m_readPos); }

    void setReadLength(int length) override { m_readLength = length; }
    void setPortNumber(int comPort) override { m_portNumber = comPort; }
    void setBaudRate(qint32 baud) override;
    void setOpen(bool open) override;
    bool isOpen() const override { return m_open; }
    // Up to the read length of the waiting bytes; "" when the port is closed or nothing waits.
    QByteArray read() override;
    QString deviceName() const override;
    bool hasWaiting() const override { return m_open && waiting() > 0; }

private:
    QByteArray m_queue;
    qsizetype m_readPos = 0;
    bool m_open = false;
    int m_readLength = 1;
    int m_portNumber = 0;
    qint32 m_baudRate = 0;
    int m_baudRateSets = 0;
    int m_opens = 0;
    int m_failedOpens = 0;
    int m_closes = 0;
    int m_reads = 0;
    int m_opensToFail = 0;
    std::optional<RuntimeError> m_openError;
};

} // namespace corvane
