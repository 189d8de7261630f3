/*
 * Opens a password file, refuses it unless its mode keeps group and others out, reads it into a
 * fixed buffer and returns its first line. Each refusal fills error, which must not be null, and
 * returns nothing; on success error is left alone.
 */
#include "core/PasswordFile.h"

#include "core/FolderFile.h"
#include "core/SmallFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

std::optional<QByteArray> readPasswordFile(const QString& path, QString* error)
{
    int openError = 0;
    const int fd = openFolderFile(path, O_RDONLY, &openError);
    if (fd < 0) {
        *error = QStringLiteral("cannot read the password file %1: %2").arg(path, fileProblemText(openError));
        return std::nullopt;
    }
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    // The mode comes from the open descriptor, so it is that of the file being read: 0640 leaves a
    // group bit and is refused, 0600 leaves none.
    if (!statted || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        closeFolderFile(fd);
        *error = QStringLiteral("the password file %1 may be read by other users: chmod 600 it").arg(path);
        return std::nullopt;
    }
    // One byte over the 4096 allowed, so that a longer file shows as have > 4096.
    QByteArray text(4097, '\0');
    qsizetype have = 0;
    while (have < text.size()) {
        const ssize_t got = ::read(fd, text.data() + have, std::size_t(text.size() - have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        have += got;
    }
    closeFolderFile(fd);
    if (have > 4096) {
        *error = QStringLiteral("the password file %1 is larger than a password").arg(path);
        return std::nullopt;
    }
    text.truncate(have);
    const qsizetype end = text.indexOf('\n');
    QByteArray password = end >= 0 ? text.left(end) : text;
    // A file with CRLF line ends leaves a CR before the newline.
    if (password.endsWith('\r'))
        password.chop(1);
    text.fill('\0');
    if (password.isEmpty()) {
        *error = QStringLiteral("the password file %1 holds no password").arg(path);
        return std::nullopt;
    }
    return password;
}

} // namespace corvane
