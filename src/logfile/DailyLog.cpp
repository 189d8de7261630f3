#include "logfile/DailyLog.h"

#include "core/Clock.h"
#include "core/FileErrors.h"
#include "core/FolderFile.h"
#include "core/NumberText.h"
#include "logfile/LogName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

// ENOENT on a name with a folder part may mean the folder is missing, which the
// acquisition loop must not mistake for "no log yet".
RuntimeError openError(int errnoValue, const QString& fileName)
{
    if (errnoValue == ENOENT) {
        const QFileInfo info(fileName);
        if (!info.absoluteDir().exists())
            return fileError(ENOTDIR, QStringLiteral("open"), fileName);
    }
    return fileError(errnoValue, QStringLiteral("open"), fileName);
}

int openLog(const QString& fileName, int flags)
{
    int error = 0;
    const int fd = openFolderFile(fileName, flags, &error);
    if (fd < 0)
        throw openError(error, fileName);
    return fd;
}

void closeChecked(int fd, const QString& fileName)
{
    if (const int error = closeFolderFile(fd))
        throw fileError(error, QStringLiteral("close"), fileName);
}

// Held from before the log's last byte is looked at until the record is written, so a
// second program appending to the same log cannot write between the look and the write
// (its record would be taken for a torn one and closed off with a stray line end). The
// lock goes with the descriptor's close. Never waited for, so a program that keeps it held
// cannot freeze this one: false, with fd closed, when another holds it.
bool lockForAppend(int fd, const QString& fileName)
{
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r == 0)
        return true;
    const int e = errno;
    // A file system without locks (some network disks) still takes the append.
    if (e == ENOLCK || e == EOPNOTSUPP || e == ENOSYS)
        return true;
    ::close(fd);
    if (e == EWOULDBLOCK)
        return false;
    throw fileError(e, QStringLiteral("lock"), fileName);
}

// What must go before a new record so that it starts a line of its own.
QByteArray lineCloser(int fd, off_t size)
{
    if (size <= 0)
        return {};
    char last = 0;
    ssize_t got;
    do {
        got = ::pread(fd, &last, 1, size - 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1 || last == '\n')
        return {};
    if (last == '\r')
        return QByteArrayLiteral("\n"); // torn between CR and LF: the record itself is whole
    return QByteArrayLiteral("\r\n");
}

} // namespace

QString logFileName(const QDateTime& now)
{
    return logNameOfDate(dateText(now));
}

QByteArray recordText(const QDateTime& now, qint32 total, qint32 samples, int unit)
{
    const QChar sep = QLatin1Char('\\');
    const QString text = dateText(now) + sep + timeText(now) + sep + numberText(total) + sep
        + numberText(samples) + sep + numberText(unit) + sep;
    return text.toLatin1();
}

void probeLog(const QString& fileName)
{
    closeChecked(openLog(fileName, O_RDONLY), fileName);
}

void createEmptyLog(const QString& fileName)
{
    closeChecked(openLog(fileName, O_WRONLY | O_CREAT), fileName);
}

bool appendRecord(const QString& fileName, const QByteArray& record)
{
    bool canRead = true;
    int error = 0;
    int fd = openFolderFile(fileName, O_RDWR | O_CREAT | O_APPEND, &error);
    if (fd < 0 && error == EACCES) {
        // A log we may write but not read: append without looking at its last line.
        canRead = false;
        fd = openFolderFile(fileName, O_WRONLY | O_CREAT | O_APPEND, &error);
    }
    if (fd < 0)
        throw openError(error, fileName);
    if (!lockForAppend(fd, fileName))
        return false;

    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        throw fileError(e, QStringLiteral("write"), fileName);
    }
    const off_t previousSize = st.st_size;

    // One write call for the whole line keeps a failure from splitting it.
    QByteArray line = canRead ? lineCloser(fd, previousSize) : QByteArray();
    line += record;
    line += "\r\n";

    ssize_t written;
    do {
        written = ::write(fd, line.constData(), size_t(line.size()));
    } while (written < 0 && errno == EINTR);
    if (written != ssize_t(line.size())) {
        const int e = written < 0 ? errno : ENOSPC;
        if (written > 0) {
            int r;
            do {
                r = ::ftruncate(fd, previousSize);
            } while (r != 0 && errno == EINTR);
        }
        ::close(fd);
        throw fileError(e, QStringLiteral("write"), fileName);
    }
    closeChecked(fd, fileName);
    return true;
}

} // namespace corvane
