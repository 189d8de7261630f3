#pragma once
// HTTP Basic authentication against a password file (readPasswordFile: its first line, in a
// file that neither the group nor others may read); any user name is taken. The password is kept as
// its SHA-256 only, and a given password is compared with it in constant time.
#include <QByteArray>
#include <QString>

#include <optional>

namespace corvane {

class BasicAuth {
public:
    // The file's password, or why it cannot be used (in *problem).
    static std::optional<BasicAuth> fromFile(const QString& path, QString* problem);
    static BasicAuth fromPassword(const QByteArray& password);

    bool accepts(const char* password, std::size_t length) const;

private:
    QByteArray m_digest;
};

} // namespace corvane
