/*
 * Reads a whole file into memory under a size limit and tells the outcome by a status: missing,
 * failed with a problem text, or read. The file is opened first and examined through its
 * descriptor, so what is checked is also what is read.
 */
#include "report/SmallFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

SmallFile failed(const QString& problem)
{
    SmallFile file;
    file.status = SmallFile::Status::Failed;
    file.problem = problem;
    return file;
}

QString errnoText(int number) { return QString::fromLocal8Bit(std::strerror(number)); }

} // namespace

SmallFile readSmallFile(const QString& path, qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        // Non-blocking, so opening a pipe that nobody writes returns at once.
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT)
            return SmallFile{};
        return failed(errnoText(errno));
    }
    // Closes the descriptor on each return below. It is made after the check of fd, so -1 is never
    // closed, and a problem text is built before it runs, so close cannot change the errno
    // reported.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failed(errnoText(errno));
    if (!S_ISREG(st.st_mode))
        return failed(QStringLiteral("not a regular file"));
    if (st.st_size > maxBytes)
        return failed(QStringLiteral("larger than %1 bytes").arg(maxBytes));

    SmallFile file;
    file.status = SmallFile::Status::Ok;
    // One byte more than allowed tells a file that grew while it was read.
    file.bytes.resize(qsizetype(maxBytes) + 1);
    qsizetype have = 0;
    // A read may give fewer bytes than asked for, hence the loop. With a limit of 10 the buffer
    // holds 11: a file of 10 ends when read gives 0, one that grew to 11 fills the buffer and is
    // refused below.
    while (have < file.bytes.size()) {
        const ssize_t got = ::read(fd, file.bytes.data() + have, std::size_t(file.bytes.size() - have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failed(errnoText(errno));
        if (got == 0)
            break;
        have += got;
    }
    if (have > maxBytes)
        return failed(QStringLiteral("larger than %1 bytes").arg(maxBytes));
    file.bytes.truncate(have);
    return file;
}

} // namespace corvane
