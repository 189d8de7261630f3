#include "core/FolderFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

int typeError(mode_t mode) { return S_ISDIR(mode) ? EISDIR : kNotARegularFile; }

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
    int fd;
    do {
        fd = ::open(native.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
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

int closeFolderFile(int fd)
{
    if (::close(fd) != 0 && errno != EINTR)
        return errno;
    return 0;
}

} // namespace corvane
