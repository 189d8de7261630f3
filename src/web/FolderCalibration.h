#pragma once
// The calibration, the cost and the currency of a folder's settings file, read as
// corvane-report reads them (the program's defaults where the file is missing or cannot
// be read). Read only: the settings file is never written from here.
#include "report/DayEnergy.h"

#include <QString>

namespace corvane {

struct FolderCalibration {
    ReportSettings settings;
    QString currency;
};

FolderCalibration readFolderCalibration(const QString& folder);

} // namespace corvane
