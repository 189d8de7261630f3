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
#include <charconv>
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
// (its record would be taken for a torn one and closed off with a stray line end). Never
// waited for, so a program that keeps it held cannot freeze this one: HeldByOther, and the
// caller tries again later. A file system without locks (some network disks) still takes
// the append.
enum class AppendLock { Locked, NoLocks, HeldByOther };

AppendLock lockForAppend(int fd, const QString& fileName)
{
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r == 0)
        return AppendLock::Locked;
    const int e = errno;
    if (e == ENOLCK || e == EOPNOTSUPP || e == ENOSYS)
        return AppendLock::NoLocks;
    if (e == EWOULDBLOCK)
        return AppendLock::HeldByOther;
    throw fileError(e, QStringLiteral("lock"), fileName);
}

void unlock(int fd)
{
    int r;
    do {
        r = ::flock(fd, LOCK_UN);
    } while (r != 0 && errno == EINTR);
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
    const QDate date = now.date();
    const QTime time = now.time();
    if (date.year() < 0 || date.year() > 9999) {
        const QChar sep = QLatin1Char('\\');
        const QString text = dateText(now) + sep + timeText(now) + sep + numberText(total) + sep
            + numberText(samples) + sep + numberText(unit) + sep;
        return text.toLatin1();
    }
    // Written straight into bytes: a record is made for every reading of a fast line.
    char buffer[80];
    char* at = buffer;
    const auto digits = [&at](int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            at[i] = char('0' + value % 10);
        at += width;
    };
    const auto number = [&at, &buffer](long long value) {
        at = std::to_chars(at, buffer + sizeof buffer - 1, value).ptr; // room kept for the backslash
        *at++ = '\\';
    };
    digits(date.month(), 2);
    *at++ = '-';
    digits(date.day(), 2);
    *at++ = '-';
    digits(date.year(), 4);
    *at++ = '\\';
    digits(time.hour(), 2);
    *at++ = ':';
    digits(time.minute(), 2);
    *at++ = ':';
    digits(time.second(), 2);
    *at++ = '\\';
    number(total);
    number(samples);
    number(unit);
    return QByteArray(buffer, at - buffer);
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
    LogAppender appender;
    const bool appended = appender.append(fileName, record);
    if (const int error = appender.close())
        throw fileError(error, QStringLiteral("close"), fileName);
    return appended;
}

LogAppender::~LogAppender() { close(); }

int LogAppender::close()
{
    if (m_fd < 0)
        return 0;
    const int error = closeFolderFile(m_fd);
    m_fd = -1;
    return error;
}

bool LogAppender::nameStillStandsForOpenLog() const
{
    // stat, not lstat: a link to the open log is followed to it, as opening the name would be.
    struct stat st {};
    return ::stat(m_nativeName.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == m_device
        && st.st_ino == m_inode && st.st_mode == m_mode && st.st_uid == m_owner && st.st_gid == m_group;
}

void LogAppender::open(const QString& fileName)
{
    close();
    m_canRead = true;
    int error = 0;
    int fd = openFolderFile(fileName, O_RDWR | O_CREAT | O_APPEND, &error);
    if (fd < 0 && error == EACCES) {
        // A log we may write but not read: append without looking at its last line.
        m_canRead = false;
        fd = openFolderFile(fileName, O_WRONLY | O_CREAT | O_APPEND, &error);
    }
    if (fd < 0)
        throw openError(error, fileName);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        throw fileError(e, QStringLiteral("write"), fileName);
    }
    m_fd = fd;
    m_endOfOwnRecord = -1;
    m_fileName = fileName;
    m_nativeName = QFile::encodeName(fileName);
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_mode = st.st_mode;
    m_owner = st.st_uid;
    m_group = st.st_gid;
}

bool LogAppender::append(const QString& fileName, const QByteArray& record)
{
    if (m_fd < 0 || fileName != m_fileName || !nameStillStandsForOpenLog())
        open(fileName);
    const int fd = m_fd;
    // Any failure below leaves the log closed: the next try opens the name afresh.
    struct CloseOnFailure {
        LogAppender* appender;
        ~CloseOnFailure()
        {
            if (appender)
                appender->close();
        }
    } closeOnFailure{this};

    const AppendLock lock = lockForAppend(fd, fileName);
    if (lock == AppendLock::HeldByOther) {
        closeOnFailure.appender = nullptr; // nothing went wrong: the log stays open for the next try
        return false;
    }
    // Let go once the record is written (or has failed), the log staying open.
    struct Unlock {
        int fd;
        bool locked;
        ~Unlock()
        {
            if (locked)
                unlock(fd);
        }
    } unlockAfterWrite{fd, lock == AppendLock::Locked};

    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw fileError(errno, QStringLiteral("write"), fileName);
    const off_t previousSize = st.st_size;

    // One write call for the whole line keeps a failure from splitting it. A log that ends
    // where this appender's last record ended ends with that record's line end; only one
    // that another writer (or a cut) left otherwise is looked at.
    QByteArray line = m_canRead && previousSize != m_endOfOwnRecord ? lineCloser(fd, previousSize) : QByteArray();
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
        throw fileError(e, QStringLiteral("write"), fileName);
    }
    m_endOfOwnRecord = previousSize + off_t(line.size());
    closeOnFailure.appender = nullptr;
    return true;
}

} // namespace corvane
