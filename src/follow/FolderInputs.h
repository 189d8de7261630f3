#pragma once
// What the follower reads beside the logs, as corvane-report reads them: the calibration and
// cost of CorvaneSettings.txt (the program's defaults without one), the circuit names of
// CorvaneCircuits.txt and the tariff of CorvaneTariff.txt (both optional). Read again when
// they change; a file that cannot be read or is malformed leaves what it would give out, and
// says why in `problems`.
#include "report/CircuitNames.h"
#include "report/DayEnergy.h"
#include "report/Tariff.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

struct FolderInputs {
    ReportSettings settings;
    std::optional<Tariff> tariff;
    QByteArray tariffText; // the tariff as read, to tell a changed one
    CircuitNames circuits;
    QStringList problems;
};

FolderInputs readFolderInputs(const QString& folder);

// The three file names, for telling which change concerns them.
bool isFolderInputName(const QString& name);

} // namespace corvane
