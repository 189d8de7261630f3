#include "device/DeviceChoice.h"

#include "core/FileErrors.h"
#include "core/NumberText.h"
#include "device/SerialLink.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

constexpr qsizetype kMostBytes = 4096;

QString pathIn(const QString& folder) { return QDir(folder).filePath(kDeviceChoiceFileName); }

// Up to kMostBytes of a plain file, or nothing. Opened without waiting, so a pipe put in the
// file's place cannot hold the program up, and checked to be a plain file before reading.
std::optional<QByteArray> readPlainFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes(kMostBytes, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < kMostBytes) {
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(kMostBytes - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += got;
    }
    ::close(fd);
    bytes.truncate(filled);
    return bytes;
}

} // namespace

DeviceChoice parseDeviceChoice(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    DeviceChoice choice;
    if (!lines.isEmpty())
        choice.device = QFile::decodeName(lines[0].trimmed());
    if (lines.size() > 1) {
        const QString rate = QString::fromLatin1(lines[1].trimmed());
        const qint32 fromTable = baudFromTable(leadingNumber(rate));
        if (fromTable != 0 && numberText(fromTable) == rate)
            choice.baudRate = fromTable;
    }
    return choice;
}

QByteArray deviceChoiceText(const DeviceChoice& choice)
{
    QByteArray text = QFile::encodeName(choice.device) + '\n';
    if (choice.baudRate != 0)
        text += numberText(choice.baudRate).toLatin1() + '\n';
    return text;
}

std::optional<DeviceChoice> readDeviceChoice(const QString& folder)
{
    const std::optional<QByteArray> bytes = readPlainFile(pathIn(folder));
    if (!bytes)
        return std::nullopt;
    return parseDeviceChoice(*bytes);
}

void writeDeviceChoice(const DeviceChoice& choice, const QString& folder)
{
    const QString path = pathIn(folder);
    if (choice.isEmpty()) {
        const QByteArray name = QFile::encodeName(path);
        if (::unlink(name.constData()) != 0 && errno != ENOENT)
            throw fileError(errno, QStringLiteral("remove"), kDeviceChoiceFileName);
        return;
    }
    // A new file renamed over the old one: a reader sees the old choice or the new, whole.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw fileError(EACCES, QStringLiteral("create"), kDeviceChoiceFileName);
    file.write(deviceChoiceText(choice));
    if (!file.commit())
        throw fileError(EIO, QStringLiteral("write"), kDeviceChoiceFileName);
}

} // namespace corvane
