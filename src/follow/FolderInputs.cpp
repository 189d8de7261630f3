/*
 * Reads the settings, the tariff and the circuit names of a folder into one FolderInputs. Each
 * file goes through readSmallFile with a size limit, and its status decides what follows: Ok is
 * parsed, Failed adds a line to problems and keeps the defaults, and any other status keeps them
 * silently. No read depends on another, so one bad file does not spoil the rest.
 */
#include "follow/FolderInputs.h"

#include "core/NumberText.h"
#include "core/SmallFile.h"
#include "settings/SettingsFile.h"

#include <QDir>

#include <variant>

namespace corvane {

namespace {

// The settings file is eleven short lines; a bigger one is not the program's.
constexpr qint64 kSettingsFileLimit = 64 * 1024;
constexpr qint64 kTariffFileLimit = 1024 * 1024;

} // namespace

bool isFolderInputName(const QString& name)
{
    return name == settingsFileName() || name == circuitsFileName() || name == tariffFileName();
}

FolderInputs readFolderInputs(const QString& folder)
{
    FolderInputs inputs;
    const QDir dir(folder);

    const SmallFile settings = readSmallFile(dir.filePath(settingsFileName()), kSettingsFileLimit);
    // Starts as the defaults, so the two copies after the branches hold whether or not the file
    // was read.
    SettingsValues values;
    if (settings.status == SmallFile::Status::Ok)
        values = readSettings(settings.bytes, SettingsValues{}).values;
    else if (settings.status == SmallFile::Status::Failed)
        inputs.problems << QStringLiteral("cannot read %1 (%2): the program's defaults are used").arg(settingsFileName(), settings.problem);
    inputs.settings.calibration = values.calibration;
    inputs.settings.kwHrCost = leadingNumber(values.KwHrCost);

    const SmallFile tariff = readSmallFile(dir.filePath(tariffFileName()), kTariffFileLimit);
    if (tariff.status == SmallFile::Status::Ok) {
        auto parsed = Tariff::parse(tariff.bytes);
        if (const LineError* error = std::get_if<LineError>(&parsed))
            inputs.problems << QStringLiteral("%1:%2: %3: the flat cost is used").arg(tariffFileName()).arg(error->line).arg(error->message);
        else {
            inputs.tariff = std::get<Tariff>(std::move(parsed));
            // Set only beside a tariff that parsed; for a malformed or unread file both stay
            // empty.
            inputs.tariffText = tariff.bytes;
        }
    } else if (tariff.status == SmallFile::Status::Failed) {
        inputs.problems << QStringLiteral("cannot read %1 (%2): the flat cost is used").arg(tariffFileName(), tariff.problem);
    }

    const SmallFile circuits = readSmallFile(dir.filePath(circuitsFileName()), kCircuitsFileLimit);
    if (circuits.status == SmallFile::Status::Ok) {
        // Unlike the tariff, a file with errors still gives what names the parser returned, and
        // each bad line adds its own problem.
        inputs.circuits = parseCircuitNames(circuits.bytes);
        for (const LineError& error : inputs.circuits.errors)
            inputs.problems << QStringLiteral("%1:%2: %3").arg(circuitsFileName()).arg(error.line).arg(error.message);
    } else if (circuits.status == SmallFile::Status::Failed) {
        inputs.problems << QStringLiteral("cannot read %1 (%2)").arg(circuitsFileName(), circuits.problem);
    }
    return inputs;
}

} // namespace corvane
