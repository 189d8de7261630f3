#pragma once
// The command line of corvane and corvane-demo. Without options the program works in the folder
// it is started in, on Com 1 / Com 2 at 2400 baud.
//   --data DIR       works in DIR, made if missing: the logs, the settings, the device choice
//                    ("~/" at its start is the home folder, for the desktop entry)
//   --device PATH    opens PATH in place of Com 1 / Com 2 from now on (kept in CorvaneDevice.txt
//                    in the working folder, by its /dev/serial/by-id name where it has one)
//   --device list    shows the serial ports found and the choice in force, and ends
//   --device numbered  back to Com 1 / Com 2
//   --baud RATE      the line speed kept with the device choice (2400 is the usual)
//   --help, --version  say so, and end
// A device or a speed given is kept, the ports and the choice in force are shown, and the
// program ends without a window; so it needs no display. Qt's own options (-platform and the
// like) are left to Qt.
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
    // -platform was given: Qt has a display to open, or is told there is none to be had.
    bool platformNamed = false;
};

CommandLine readCommandLine(int argc, char** argv, const QString& programName);

// The options keep a device choice (a device, the numbered ports or a speed).
bool keepsDeviceChoice(const ProgramOptions& options);
// The ports found and the choice in force in the options' data folder with options applied.
QString portListingFor(const ProgramOptions& options);
// A window can be opened: a display is named (DISPLAY, WAYLAND_DISPLAY), or Qt's platform is.
bool hasDisplay(const CommandLine& line);

// Before any window: makes and enters the data folder, then stores the device choice there.
// An empty text when all went well, else what went wrong.
QString applyFolderOptions(const ProgramOptions& options);

// Runs the program with the options of its command line; what main() of corvane and
// corvane-demo does.
int runFromCommandLine(int argc, char** argv, bool demo);

} // namespace corvane
