/*
 * Tells whether a folder's lock file is held by matching its device and inode against the text of
 * /proc/locks, and only on a match opens the file, read-only, for what it says. A step that fails
 * before the match leaves the default result, not held. Table and text are read one after the
 * other, so the holder may change in between.
 */
#include "logfile/LockHolder.h"

#include "logfile/LoggingLock.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace corvane {

namespace {

// The lock table of a busy machine has a line per held lock; more than this is not read.
constexpr qsizetype kLockTableLimit = 4 * 1024 * 1024;

QByteArray lockTable()
{
    const int fd = ::open("/proc/locks", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray table;
    char block[65536];
    // The limit is tested before each read, so the table can pass it by just under one block; a
    // read error keeps what came before it.
    while (table.size() < kLockTableLimit) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        table.append(block, qsizetype(got));
    }
    ::close(fd);
    return table;
}

LockText lockTextOf(const QString& path)
{
    // O_NONBLOCK and O_NOFOLLOW: whatever stands there now is never waited on or followed.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {};
    struct stat st {};
    LockText text;
    // Asked of the descriptor, as the name may by now stand for another file than lstat saw.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char bytes[kLockTextLimit];
        ssize_t got;
        do {
            got = ::pread(fd, bytes, sizeof bytes, 0);
        } while (got < 0 && errno == EINTR);
        if (got > 0)
            text = parseLockText(bytes, qsizetype(got));
    }
    ::close(fd);
    return text;
}

} // namespace

// Major and minor are matched in hexadecimal, at least two digits each, the inode in decimal: 259,
// 2 and 77 give 103:02:77.
bool lockTableHolds(const QByteArray& table, unsigned major, unsigned minor, unsigned long long inode)
{
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiting request is marked "->".
    const QByteArray wanted = QByteArray::number(major, 16).rightJustified(2, '0') + ':'
        + QByteArray::number(minor, 16).rightJustified(2, '0') + ':' + QByteArray::number(inode);
    for (const QByteArray& line : table.split('\n')) {
        if (line.contains("->"))
            continue;
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 6 && words[1] == "FLOCK" && words[5] == wanted)
            return true;
    }
    return false;
}

LockHolder lockHolderOf(const QString& folder)
{
    LockHolder holder;
    const QString path = QDir(folder).filePath(LoggingLock::fileName());
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return holder;
    holder.held = lockTableHolds(lockTable(), ::major(st.st_dev), ::minor(st.st_dev), (unsigned long long)st.st_ino);
    if (holder.held) {
        // If the text cannot be read, held stays true with an empty holder line.
        LockText text = lockTextOf(path);
        holder.holderLine = std::move(text.holderLine);
        holder.line = std::move(text.line);
    }
    return holder;
}

} // namespace corvane
