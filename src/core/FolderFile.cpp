#include "core/FolderFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

int typeError(mode_t mode) { return S_ISDIR(mode) ? EISDIR : kNotARegularFile; }

int openOnce(const char* native, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::open(native, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// O_CREAT alone follows a symbolic link that leads nowhere and makes a file at its target,
// wherever that is. A file that is not there yet is made with O_EXCL, which never follows a
// link; a name that is then found taken is a link that leads nowhere, unless another
// program made the file in between, which the last try opens.
int openOrCreate(const char* native, int flags, mode_t mode)
{
    if (!(flags & O_CREAT) || (flags & O_EXCL))
        return openOnce(native, flags, mode);
    int fd = openOnce(native, flags & ~O_CREAT, mode);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    fd = openOnce(native, flags | O_EXCL, mode);
    if (fd >= 0 || errno != EEXIST)
        return fd;
    fd = openOnce(native, flags & ~O_CREAT, mode);
    if (fd < 0 && errno == ENOENT)
        errno = kNotARegularFile;
    return fd;
}

} // namespace

int openFolderFile(const QString& name, int flags, int* error, mode_t mode)
{
    const QByteArray native = QFile::encodeName(name);

    // A name that already stands for something else is refused before it is opened, so a
    // device is never touched; the check after the open covers a swap in between.
    struct stat st {};
    if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *error = typeError(st.st_mode);
        return -1;
    }

    // Without O_NONBLOCK, opening a pipe waits for its other end.
    const int fd = openOrCreate(native.constData(), flags, mode);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    if (::fstat(fd, &st) != 0) {
        *error = errno;
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = typeError(st.st_mode);
        ::close(fd);
        return -1;
    }
    // Reads and writes of a regular file never wait anyway, but the caller gets the plain
    // descriptor it asked for.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
        *error = errno;
        ::close(fd);
        return -1;
    }
    *error = 0;
    return fd;
}

int replaceableFolderFile(const QString& name)
{
    const QByteArray native = QFile::encodeName(name);
    struct stat st {};
    if (::stat(native.constData(), &st) == 0)
        return S_ISREG(st.st_mode) ? 0 : typeError(st.st_mode);
    if (errno != ENOENT)
        return errno;
    // Nothing of that name, or a link that leads nowhere: the new file would be made at the
    // link's target.
    return ::lstat(native.constData(), &st) == 0 ? kNotARegularFile : 0;
}

int closeFolderFile(int fd)
{
    if (::close(fd) != 0 && errno != EINTR)
        return errno;
    return 0;
}

} // namespace corvane
