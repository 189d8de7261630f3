#pragma once
// The run-time error of a failed QSaveFile step: from errno when the system gave one,
// otherwise in Qt's own words (it refuses some writes itself, such as a folder in the
// file's place, without an errno).
#include "core/RuntimeError.h"

#include <QString>

class QSaveFile;

namespace corvane {

RuntimeError saveFileError(const QSaveFile& file, int errnoValue, const QString& operation);

} // namespace corvane
