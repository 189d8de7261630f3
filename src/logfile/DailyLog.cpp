#include "logfile/DailyLog.h"

#include "core/Clock.h"
#include "core/FileErrors.h"
#include "core/NumberText.h"
#include "logfile/LogName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

QByteArray nativeName(const QString& fileName) { return QFile::encodeName(fileName); }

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

int openRetrying(const QByteArray& name, int flags)
{
    int fd;
    do {
        fd = ::open(name.constData(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void closeChecked(int fd, const QString& fileName)
{
    if (::close(fd) != 0 && errno != EINTR)
        throw fileError(errno, QStringLiteral("close"), fileName);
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
    const int fd = openRetrying(nativeName(fileName), O_RDONLY);
    if (fd < 0)
        throw openError(errno, fileName);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw fileError(EISDIR, QStringLiteral("open"), fileName);
    }
    closeChecked(fd, fileName);
}

void createEmptyLog(const QString& fileName)
{
    const int fd = openRetrying(nativeName(fileName), O_WRONLY | O_CREAT);
    if (fd < 0)
        throw openError(errno, fileName);
    closeChecked(fd, fileName);
}

void appendRecord(const QString& fileName, const QByteArray& record)
{
    const QByteArray name = nativeName(fileName);
    bool canRead = true;
    int fd = openRetrying(name, O_RDWR | O_CREAT | O_APPEND);
    if (fd < 0 && errno == EACCES) {
        // A log we may write but not read: append without looking at its last line.
        canRead = false;
        fd = openRetrying(name, O_WRONLY | O_CREAT | O_APPEND);
    }
    if (fd < 0)
        throw openError(errno, fileName);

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
}

} // namespace corvane
