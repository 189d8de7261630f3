#pragma once
// corvane-logger's command line:
//   corvane-logger [--data DIR] [--device PATH | --port 1|2] [--baud N]
#include "core/ProgramCommandLine.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace corvane {

struct LoggerOptions {
    QString dataDir;  // empty: the working folder
    QString device;   // a device path, or empty for the port number
    int port = 0;     // 1 or 2; 0: the one the settings file names
    qint32 baud = 0;  // a rate of the baud table; 0: 2400
};

struct LoggerCommandLine {
    std::optional<LoggerOptions> options; // set when the logger is to run
    ProgramExit exit;                     // else how it ends: the help, the version or a refusal
};

LoggerCommandLine parseLoggerCommandLine(const QStringList& arguments);

} // namespace corvane
