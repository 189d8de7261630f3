/*
 * Turns a failed save step into a RuntimeError; a leftover errno would pass for the cause, so
 * callers zero it beforehand.
 */
#include "settings/SaveFileError.h"

#include "core/FileErrors.h"

#include <QSaveFile>

namespace corvane {

RuntimeError saveFileError(const QSaveFile& file, int errnoValue, const QString& operation)
{
    if (errnoValue)
        return fileError(errnoValue, operation, file.fileName());
    return RuntimeError(ErrorNumber::PathFileAccess,
                        QStringLiteral("Cannot %1 %2: %3").arg(operation, file.fileName(), file.errorString()));
}

} // namespace corvane
