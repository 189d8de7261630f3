#pragma once
// HTTP Basic authentication against a password file: the file's first line is the
// password (any user name is taken). The file must be the user's alone: one that the
// group or others may read is refused, as ssh refuses such a key. The password is kept as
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
