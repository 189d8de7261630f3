#include "web/BasicAuth.h"

#include "core/FolderFile.h"
#include "core/SmallFile.h"

#include <QCryptographicHash>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace corvane {

namespace {

QByteArray digestOf(const char* bytes, std::size_t length)
{
    return QCryptographicHash::hash(QByteArrayView(bytes, qsizetype(length)), QCryptographicHash::Sha256);
}

} // namespace

std::optional<BasicAuth> BasicAuth::fromFile(const QString& path, QString* problem)
{
    struct stat st {};
    if (::stat(path.toLocal8Bit().constData(), &st) != 0) {
        *problem = QStringLiteral("%1: %2").arg(path, fileProblemText(errno));
        return std::nullopt;
    }
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        *problem = QStringLiteral("%1 may be read by others: chmod 600 it").arg(path);
        return std::nullopt;
    }
    const SmallFile file = readSmallFile(path, 4096);
    if (file.status != SmallFile::Status::Ok) {
        *problem = QStringLiteral("%1: %2").arg(path, file.status == SmallFile::Status::Missing
                                                          ? QStringLiteral("no such file")
                                                          : file.problem);
        return std::nullopt;
    }
    QByteArray password = file.bytes;
    const qsizetype lineEnd = password.indexOf('\n');
    if (lineEnd >= 0)
        password.truncate(lineEnd);
    if (password.endsWith('\r'))
        password.chop(1);
    if (password.isEmpty()) {
        *problem = QStringLiteral("%1: the first line, the password, is empty").arg(path);
        return std::nullopt;
    }
    return fromPassword(password);
}

BasicAuth BasicAuth::fromPassword(const QByteArray& password)
{
    BasicAuth auth;
    auth.m_digest = digestOf(password.constData(), std::size_t(password.size()));
    return auth;
}

bool BasicAuth::accepts(const char* password, std::size_t length) const
{
    if (!password)
        return false;
    // Digests of equal length compared over every byte: the time tells nothing of the password.
    const QByteArray given = digestOf(password, length);
    unsigned difference = 0;
    for (qsizetype i = 0; i < m_digest.size(); ++i)
        difference |= unsigned(std::uint8_t(given[i]) ^ std::uint8_t(m_digest[i]));
    return difference == 0;
}

} // namespace corvane
