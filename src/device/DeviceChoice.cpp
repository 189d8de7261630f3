#include "device/DeviceChoice.h"

#include "core/FileErrors.h"
#include "core/FolderFile.h"
#include "core/NumberText.h"
#include "core/SmallFile.h"
#include "device/SerialLink.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <unistd.h>

namespace corvane {

namespace {

constexpr qsizetype kMostBytes = 4096;

QString pathIn(const QString& folder) { return QDir(folder).filePath(kDeviceChoiceFileName); }

// A device path as the file holds it, or nothing: a line with a control character or bytes
// that are not a file name of this system (a file of zeros, a binary file of that name)
// names no device, and would only be shown and opened as garbage.
QString devicePathOf(const QByteArray& line)
{
    const QString path = QFile::decodeName(line);
    for (const QChar c : path)
        if (c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter)
            return {};
    return path;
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
        choice.device = devicePathOf(lines[0].trimmed());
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

std::optional<DeviceChoice> readDeviceChoice(const QString& folder) { return readDeviceChoiceFile(folder).choice; }

DeviceChoiceFile readDeviceChoiceFile(const QString& folder)
{
    // A bigger file is not one the program wrote; its first few kilobytes are no choice.
    const SmallFile file = readSmallFile(pathIn(folder), kMostBytes);
    DeviceChoiceFile read;
    if (file.status == SmallFile::Status::Ok)
        read.choice = parseDeviceChoice(file.bytes);
    else if (file.status == SmallFile::Status::Failed)
        read.passedOver = kDeviceChoiceFileName + QStringLiteral(" is passed over (") + file.problem
            + QStringLiteral("): Com 1 and Com 2 open the numbered ports, and the file is left as it is");
    return read;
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
    // QSaveFile follows a link to wherever it points, and would put its file in place of a
    // device or a pipe of that name, or make one at the target of a link that leads nowhere.
    if (const int error = replaceableFolderFile(path))
        throw fileError(error, QStringLiteral("create"), kDeviceChoiceFileName);
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw fileError(EACCES, QStringLiteral("create"), kDeviceChoiceFileName);
    file.write(deviceChoiceText(choice));
    if (!file.commit())
        throw fileError(EIO, QStringLiteral("write"), kDeviceChoiceFileName);
}

} // namespace corvane
