#include "logfile/LoggingLock.h"

#include "core/FolderFile.h"
#include "logfile/HolderLine.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

int lockNow(int fd)
{
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : errno;
}

QString firstLine(int fd)
{
    char text[kHolderLineLimit];
    ssize_t got;
    do {
        got = ::pread(fd, text, sizeof text, 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0)
        return {};
    return holderOf(QByteArray(text, got));
}

// The locked file is still the one the folder names.
bool stillNamed(int fd)
{
    struct stat locked {};
    struct stat named {};
    return ::fstat(fd, &locked) == 0 && ::stat(QFile::encodeName(LoggingLock::fileName()).constData(), &named) == 0
        && locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

} // namespace

QString LoggingLock::fileName() { return QStringLiteral("CorvaneLogging.lock"); }

RuntimeError otherLoggerNotice(const QString& holder)
{
    QString who = holder.isEmpty() ? QStringLiteral("another program") : holder;
    who[0] = who[0].toUpper(); // it begins the sentence
    return RuntimeError(ErrorNumber::PathFileAccess, who + QStringLiteral(" is already logging in this folder."),
                        QStringLiteral("This program logs on beside it: the records of both go to the same day's "
                                       "log, each whole on a line of its own. If both monitors have units of the same "
                                       "numbers, their readings mix in one trace; give one program a folder of its "
                                       "own."));
}

LoggingLock::LoggingLock(const QString& holderLine) : m_holderLine(holderLine) {}

LoggingLock::~LoggingLock() { release(); }

LoggingLock::Taken LoggingLock::take()
{
    if (m_fd >= 0)
        return Taken::Held;
    m_otherHolder.clear();
    m_errno = 0;
    // A holder removes the file when it lets go, so the file locked may have gone from the
    // folder in between; then the name stands for a newer file, and that one is tried.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The lock file is the program's own, never a link: the holder writes its line into
        // it and removes the name when it lets go, which would leave a file a link pointed
        // to (perhaps one of the user's) emptied and holding that line.
        const int fd = openFolderFile(fileName(), O_RDWR | O_CREAT | O_NOFOLLOW, &m_errno, 0644);
        if (fd < 0) {
            if (m_errno == ELOOP)
                m_errno = kNotARegularFile;
            return Taken::Failed;
        }
        const int error = lockNow(fd);
        if (error == EWOULDBLOCK) {
            m_otherHolder = firstLine(fd);
            closeFolderFile(fd);
            return Taken::HeldByOther;
        }
        if (error != 0) {
            m_errno = error;
            closeFolderFile(fd);
            return Taken::Failed;
        }
        if (!stillNamed(fd)) {
            closeFolderFile(fd);
            continue;
        }
        // Ours now: the line of a holder that ended without removing the file goes first.
        const QByteArray line = holderLineText(m_holderLine);
        if (::ftruncate(fd, 0) == 0)
            (void)!::pwrite(fd, line.constData(), std::size_t(line.size()), 0);
        m_fd = fd;
        return Taken::Held;
    }
    m_errno = EAGAIN;
    return Taken::Failed;
}

void LoggingLock::release()
{
    if (m_fd < 0)
        return;
    // Removed while still locked, so a program that opens it meanwhile finds it gone once
    // it has the lock, and tries the name again.
    ::unlink(QFile::encodeName(fileName()).constData());
    closeFolderFile(m_fd); // the lock goes with the descriptor
    m_fd = -1;
}

} // namespace corvane
