#include "web/FolderCalibration.h"

#include "core/NumberText.h"
#include "core/SmallFile.h"
#include "settings/SettingsFile.h"

#include <QDir>

namespace corvane {

FolderCalibration readFolderCalibration(const QString& folder)
{
    const SmallFile file = readSmallFile(QDir(folder).filePath(settingsFileName()), 4 * 1024 * 1024);
    SettingsValues values;
    if (file.status == SmallFile::Status::Ok)
        values = readSettings(file.bytes, SettingsValues{}).values;
    FolderCalibration calibration;
    calibration.settings.calibration = values.calibration;
    calibration.settings.kwHrCost = leadingNumber(values.KwHrCost);
    calibration.currency = values.Currency;
    return calibration;
}

} // namespace corvane
