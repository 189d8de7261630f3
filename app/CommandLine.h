#pragma once
// The command line of corvane and corvane-demo. Without options the program works in the folder
// it is started in, on Com 1 / Com 2 at 2400 baud, as it always has.
//   --data DIR       works in DIR, made if missing: the logs, the settings, the device choice
//                    ("~/" at its start is the home folder, for the desktop entry)
//   --device PATH    opens PATH in place of Com 1 / Com 2 from now on (kept in CorvaneDevice.txt
//                    in the working folder, by its /dev/serial/by-id name where it has one)
//   --device list    shows the serial ports found and the choice in force, and ends
//   --device numbered  back to Com 1 / Com 2
//   --baud RATE      the line speed kept with the device choice (2400 is the usual)
//   --help           says this, and ends
// Other arguments are left to Qt (-platform and the like).
#include "RunProgram.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace corvane {

struct CommandLine {
    ProgramOptions options;
    // Set when the program ends at once with this status: after --help or --device list, or a
    // wrong option (2), with what to print on standard output or standard error.
    std::optional<int> exitStatus;
    QString output;
    QString complaint;
};

CommandLine readCommandLine(int argc, char** argv, const QString& programName);

// Before any window: makes and enters the data folder, then stores the device choice there.
// An empty text when all went well, else what went wrong.
QString applyFolderOptions(const ProgramOptions& options);

// Runs the program with the options of its command line; what main() of corvane and
// corvane-demo does.
int runFromCommandLine(int argc, char** argv, bool demo);

} // namespace corvane
