/*
 * Reads a small file whole, up to a limit, and reports it as Ok, Missing or Failed. The size is
 * tested twice, by fstat before reading and by the byte count after it. Failures are built by
 * failed, with fileProblemText wording those that come from errno.
 */
#include "core/SmallFile.h"

#include "core/FolderFile.h"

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

} // namespace

QString fileProblemText(int errnoValue)
{
    if (errnoValue == kNotARegularFile || errnoValue == EISDIR)
        return QStringLiteral("not a regular file");
    return QString::fromLocal8Bit(std::strerror(errnoValue));
}

SmallFile readSmallFile(const QString& path, qint64 maxBytes)
{
    int error = 0;
    const int fd = openFolderFile(path, O_RDONLY, &error);
    if (fd < 0) {
        // The default status is Missing, so an absent file is told apart from one that fails to
        // open.
        if (error == ENOENT)
            return SmallFile{};
        return failed(fileProblemText(error));
    }
    // Closes the descriptor on each return below; the returned value is built first, so closing
    // cannot disturb the errno it reports.
    struct Closer {
        int fd;
        ~Closer() { closeFolderFile(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failed(fileProblemText(errno));
    if (st.st_size > maxBytes)
        return failed(QStringLiteral("larger than %1 bytes").arg(maxBytes));

    SmallFile file;
    file.status = SmallFile::Status::Ok;
    // One byte more than allowed tells a file that grew while it was read.
    file.bytes.resize(qsizetype(maxBytes) + 1);
    qsizetype have = 0;
    while (have < file.bytes.size()) {
        const ssize_t got = ::read(fd, file.bytes.data() + have, std::size_t(file.bytes.size() - have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failed(fileProblemText(errno));
        if (got == 0)
            break;
        have += got;
    }
    // With maxBytes 10 the buffer holds 11: ten bytes read are accepted, eleven are not.
    if (have > maxBytes)
        return failed(QStringLiteral("larger than %1 bytes").arg(maxBytes));
    file.bytes.truncate(have);
    return file;
}

} // namespace corvane
