#pragma once
// A pseudo-terminal pair: the test writes on the master as the monitor device would, the link
// under test opens the slave as its serial port.
#include <QByteArray>
#include <QString>
#include <functional>

namespace corvane::test {

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }
    bool write(const QByteArray& bytes);
    void closeMaster();
    // The program under test has opened the slave as its port: the line is raw, as a serial
    // link sets it (the master sees the slave's settings).
    bool openedAsPort() const;

private:
    int m_master = -1;
    QString m_slavePath;
};

// Makes link a symbolic link to target, replacing what was there: a device's stable name
// pointed at a new pseudo-terminal, or at nothing while the device is "unplugged".
bool pointLink(const QString& link, const QString& target);

// The shared waitUntil under the name the device tests use; a pseudo-terminal answers at once,
// but a loaded machine may be slow to run the reader.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000);

} // namespace corvane::test
