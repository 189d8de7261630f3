// corvane-report: energy and cost per unit over any range of daily logs, as a table,
// CSV or JSON. Everything it does is in the report library; this only talks to the
// terminal.
#include "report/ReportProgram.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    const corvane::ReportProgramResult result = corvane::runReportProgram(arguments, QDir::currentPath());
    std::fwrite(result.out.constData(), 1, std::size_t(result.out.size()), stdout);
    // The report first, then what was missing from it, when both go to one terminal.
    if (std::fflush(stdout) != 0) {
        std::perror("corvane-report: standard output");
        return 1;
    }
    std::fwrite(result.err.constData(), 1, std::size_t(result.err.size()), stderr);
    return result.status;
}
