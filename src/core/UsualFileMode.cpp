#include "core/UsualFileMode.h"

#include <QByteArray>
#include <QFile>

#include <mutex>
#include <sys/stat.h>

namespace corvane {

mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        // A few dozen short lines; the Umask line comes early.
        for (int i = 0; i < 200 && !status.atEnd(); ++i) {
            const QByteArray line = status.readLine(256);
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
                break;
            }
        }
    }
    // Setting the umask to learn it leaves a moment in which a file made on another thread
    // would get the wrong mode; these calls at least never overlap each other.
    static std::mutex asking;
    const std::lock_guard<std::mutex> hold(asking);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask & 0777;
}

QFileDevice::Permissions usualFilePermissions()
{
    const mode_t mode = 0666 & ~currentUmask();
    QFileDevice::Permissions permissions;
    const struct {
        mode_t bit;
        QFileDevice::Permissions as;
    } bits[] = {
        {S_IRUSR, QFileDevice::ReadOwner | QFileDevice::ReadUser},
        {S_IWUSR, QFileDevice::WriteOwner | QFileDevice::WriteUser},
        {S_IRGRP, QFileDevice::ReadGroup},
        {S_IWGRP, QFileDevice::WriteGroup},
        {S_IROTH, QFileDevice::ReadOther},
        {S_IWOTH, QFileDevice::WriteOther},
    };
    for (const auto& b : bits)
        if (mode & b.bit)
            permissions |= b.as;
    return permissions;
}

} // namespace corvane
