/*
 * Opens the master side of a pseudo-terminal in the constructor and keeps the slave's path for the
 * code under test to open as its port. A failed step leaves the master at -1, which the other
 * members check before they touch the descriptor.
 */
#include "PseudoTerminal.h"

#include "WaitUntil.h"

#include <QFile>

#include <fcntl.h>
#include <termios.h>
#include <stdlib.h>
#include <unistd.h>

namespace corvane::test {

PseudoTerminal::PseudoTerminal()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return;
    // A program the test starts must not hold the master open, or closing it hangs nothing up.
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        closeMaster();
        return;
    }
    const char* name = ::ptsname(m_master);
    if (!name) {
        closeMaster();
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);
}

PseudoTerminal::~PseudoTerminal() { closeMaster(); }

bool PseudoTerminal::write(const QByteArray& bytes)
{
    return m_master >= 0 && ::write(m_master, bytes.constData(), std::size_t(bytes.size())) == bytes.size();
}

void PseudoTerminal::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

bool PseudoTerminal::openedAsPort() const
{
    termios line{};
    // The slave's settings are read through the master. A new terminal is in canonical mode, so
    // ICANON being clear means someone has set the line up.
    return m_master >= 0 && ::tcgetattr(m_master, &line) == 0 && !(line.c_lflag & ICANON);
}

bool pointLink(const QString& link, const QString& target)
{
    // symlink() refuses a name already taken, so the old link goes first.
    QFile::remove(link);
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

bool waitFor(const std::function<bool()>& done, int timeoutMs) { return waitUntil(done, timeoutMs); }

} // namespace corvane::test
