#pragma once
// corvane-report as a function: its arguments in, its output, messages and exit status
// out. The program's main only hands these to the terminal.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace corvane {

struct ReportProgramResult {
    int status = 0; // 0 done, 1 a log could not be read, 2 bad options or a bad file
    QByteArray out;
    QByteArray err;
};

// arguments without the program's name; relative paths are taken from workingFolder.
ReportProgramResult runReportProgram(const QStringList& arguments, const QString& workingFolder);

} // namespace corvane
