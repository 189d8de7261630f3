#include "web/BasicAuth.h"

#include "core/PasswordFile.h"

#include <QCryptographicHash>

namespace corvane {

namespace {

QByteArray digestOf(const char* bytes, std::size_t length)
{
    return QCryptographicHash::hash(QByteArrayView(bytes, qsizetype(length)), QCryptographicHash::Sha256);
}

} // namespace

std::optional<BasicAuth> BasicAuth::fromFile(const QString& path, QString* problem)
{
    QByteArray password = readPasswordFile(path, problem).value_or(QByteArray());
    if (password.isEmpty())
        return std::nullopt;
    BasicAuth auth = fromPassword(password);
    password.fill('\0');
    return auth;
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
