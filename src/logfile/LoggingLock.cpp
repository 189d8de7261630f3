#include "logfile/LoggingLock.h"

#include "core/FolderFile.h"
#include "logfile/HolderLine.h"
#include "logfile/LockText.h"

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
    return parseLockText(text, qsizetype(got)).holderLine;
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

std::optional<RuntimeError> lockFileRefusal(int errorNumber)
{
    QString what;
    if (errorNumber == kNotARegularFile)
        what = QStringLiteral("is a link or not a plain file");
    else if (errorNumber == EISDIR)
        what = QStringLiteral("is a folder");
    else if (errorNumber == EMLINK)
        what = QStringLiteral("is a second name of another file (a hard link)");
    else
        return std::nullopt;
    return RuntimeError(ErrorNumber::PathFileAccess, LoggingLock::fileName() + QLatin1Char(' ') + what,
                        QStringLiteral("It is left as it is, and this program logs without the folder's lock, so "
                                       "another program that starts logging here is not told of it. Remove it to "
                                       "have the lock again."));
}

QString freeSinceLine(const QDateTime& at)
{
    return QStringLiteral("free since ") + dateText(at) + QLatin1Char(' ') + timeText(at);
}

LoggingLock::LoggingLock(const QString& holderLine, const Clock* clock) : m_holderLine(holderLine), m_clock(clock) {}

LoggingLock::~LoggingLock() { release(); }

LoggingLock::Taken LoggingLock::take()
{
    if (m_fd >= 0)
        return Taken::Held;
    m_otherHolder.clear();
    m_errno = 0;
    // The file locked may have gone from the folder in between (removed by hand, or by a
    // holder of an older version, which removed it when it let go); then the name stands for
    // a newer file, and that one is tried.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The lock file is the program's own, never a link nor a second name of another file:
        // the holder writes its line into it, which would leave a file a link pointed to or
        // a hard link shares (perhaps one of the user's) emptied and holding that line.
        const int fd = openFolderFile(fileName(), O_RDWR | O_CREAT | O_NOFOLLOW, &m_errno, 0644);
        if (fd < 0) {
            if (m_errno == ELOOP)
                m_errno = kNotARegularFile;
            return Taken::Failed;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_nlink > 1) {
            m_errno = EMLINK;
            closeFolderFile(fd);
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
        m_holderBytes = line.size();
        return Taken::Held;
    }
    m_errno = EAGAIN;
    return Taken::Failed;
}

void LoggingLock::sayLine(const HeldLineState& state)
{
    if (m_fd < 0)
        return;
    // Written first and cut after, so a reader between the two finds the new line whole with
    // the rest of the old one after its line end.
    const QByteArray line = heldLineText(state);
    ssize_t put;
    do {
        put = ::pwrite(m_fd, line.constData(), std::size_t(line.size()), m_holderBytes);
    } while (put < 0 && errno == EINTR);
    if (put == line.size())
        (void)!::ftruncate(m_fd, m_holderBytes + line.size());
}

void LoggingLock::release()
{
    if (m_fd < 0)
        return;
    // Said while still locked, so no new holder's line is overwritten.
    const QDateTime now = m_clock ? m_clock->now() : SystemClock().now();
    const QByteArray line = holderLineText(freeSinceLine(now));
    if (::ftruncate(m_fd, 0) == 0)
        (void)!::pwrite(m_fd, line.constData(), std::size_t(line.size()), 0);
    closeFolderFile(m_fd); // the lock goes with the descriptor
    m_fd = -1;
}

} // namespace corvane
