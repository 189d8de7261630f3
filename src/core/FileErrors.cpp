/*
 * Maps an errno to the number that picks the report's explanation and to a cause in words, then
 * joins operation, file name and cause into the description. Several errnos share one number, so
 * the cause is what tells them apart.
 */
#include "core/FileErrors.h"

#include "core/FolderFile.h"

#include <cerrno>
#include <cstring>

namespace corvane {

RuntimeError fileError(int errnoValue, const QString& operation, const QString& fileName)
{
    int number = ErrorNumber::PathFileAccess;
    QString cause;
    switch (errnoValue) {
    case ENOENT:
        number = ErrorNumber::FileNotFound;
        cause = QStringLiteral("the file does not exist");
        break;
    case ENOTDIR:
        number = ErrorNumber::PathNotFound;
        cause = QStringLiteral("a folder on its path does not exist");
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        number = ErrorNumber::PermissionDenied;
        cause = errnoValue == EROFS ? QStringLiteral("the disk is read-only") : QStringLiteral("permission denied");
        break;
    case ENOSPC:
    case EDQUOT:
        number = ErrorNumber::DeviceIO;
        cause = QStringLiteral("the disk is full");
        break;
    case EIO:
        number = ErrorNumber::DeviceIO;
        cause = QStringLiteral("the disk reported an input/output error");
        break;
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
        number = ErrorNumber::PathFileAccess;
        cause = QString::fromLocal8Bit(std::strerror(errnoValue)).toLower();
        break;
    // Not a system errno but openFolderFile's own code, which strerror could not put into words.
    case kNotARegularFile:
        number = ErrorNumber::PathFileAccess;
        cause = QStringLiteral("it is not a plain file (a pipe, a device, a socket or a link that leads nowhere)");
        break;
    // The number stays at the PathFileAccess it started with.
    default:
        cause = errnoValue ? QString::fromLocal8Bit(std::strerror(errnoValue)).toLower() : QStringLiteral("unknown cause");
        break;
    }
    // One arg call fills all three places in a single pass, so a file name that contains %3 is
    // kept as it is.
    return RuntimeError(number, QStringLiteral("Cannot %1 %2: %3").arg(operation, fileName, cause));
}

} // namespace corvane
