/*
 * Loads the rules file of a data folder and folds the outcomes of reading and of parsing into one
 * AlertRulesRead. readAlertRules() sorts out the file's status, then gives the bytes and the
 * folder's circuit names to alertRulesOf(), which does the parsing and words the error.
 */
#include "alerts/AlertRulesFile.h"

#include "core/SmallFile.h"

#include <QDir>

namespace corvane {

CircuitNames circuitNamesIn(const QString& folder)
{
    const SmallFile file = readSmallFile(QDir(folder).filePath(circuitsFileName()), kCircuitsFileLimit);
    return file.status == SmallFile::Status::Ok ? parseCircuitNames(file.bytes) : CircuitNames{};
}

AlertRulesRead alertRulesOf(const QByteArray& bytes, const CircuitNames& names)
{
    AlertRulesRead read;
    read.bytes = bytes;
    auto parsed = parseAlertRules(bytes, names);
    if (const LineError* error = std::get_if<LineError>(&parsed)) {
        read.status = AlertRulesRead::Status::Failed;
        // The message is filled in last, so a "%1" quoted in it from the user's text is not taken
        // for a place to fill.
        read.problem = QStringLiteral("%1:%2: %3").arg(alertsFileName()).arg(error->line).arg(error->message);
        return read;
    }
    read.status = AlertRulesRead::Status::Ok;
    read.rules = std::get<AlertRules>(std::move(parsed));
    return read;
}

AlertRulesRead readAlertRules(const QString& folder)
{
    const SmallFile file = readSmallFile(QDir(folder).filePath(alertsFileName()), kAlertsFileLimit);
    // A missing file is not an error: the default result has status Missing and an empty rule set.
    if (file.status == SmallFile::Status::Missing)
        return {};
    if (file.status == SmallFile::Status::Failed) {
        AlertRulesRead read;
        read.status = AlertRulesRead::Status::Failed;
        read.problem = QStringLiteral("%1: %2").arg(alertsFileName(), file.problem);
        return read;
    }
    return alertRulesOf(file.bytes, circuitNamesIn(folder));
}

} // namespace corvane
