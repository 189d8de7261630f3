#pragma once
// A password (the broker's, the web side's), read from a file of its own so it never stands
// on a command line (where `ps` shows it) or in a unit file. The file must be a plain file
// that neither the group nor others can read or write; its first line is the password.
#include <QByteArray>
#include <QString>

#include <optional>

namespace corvane {

// The password, or nothing with `error` saying why the file is refused. Never says the password.
std::optional<QByteArray> readPasswordFile(const QString& path, QString* error);

} // namespace corvane
