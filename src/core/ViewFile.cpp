#include "core/ViewFile.h"

#include "core/DesignScale.h"
#include "core/SmallFile.h"

#include <QDir>

namespace corvane {

namespace {

// A few lines; a bigger file is not a view file and is not read.
constexpr qint64 kMostBytes = 4096;

} // namespace

std::optional<double> readViewScale(const QString& folder)
{
    const SmallFile file = readSmallFile(QDir(folder).filePath(kViewFileName), kMostBytes);
    if (file.status != SmallFile::Status::Ok)
        return std::nullopt;
    return designScaleFromViewLines(QString::fromUtf8(file.bytes));
}

} // namespace corvane
