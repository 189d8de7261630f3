/*
 * Turns the arguments into either a status to end with at once or a set of options, then carries
 * those options out. The ending status, the display check, the folder step and the window follow
 * in that order, so a refused option or a missing display leaves no folder made and no file
 * changed. Entering the data folder changes the working folder of the whole process, and what runs
 * after it counts on that. A run that stores a device choice ends in a printed listing instead of
 * the window.
 */
#include "CommandLine.h"

#include "core/ProgramCommandLine.h"
#include "core/RuntimeError.h"
#include "device/DeviceChoice.h"
#include "device/DeviceWatch.h"
#include "device/SerialLink.h"
#include "device/SerialPortMap.h"

#include <QDir>
#include <QFileInfo>

namespace corvane {

namespace {

QString usage(const QString& programName)
{
    return QStringLiteral("Usage: %1 [--data DIR] [--device PATH|list|numbered] [--baud RATE]\n"
                          "  --data DIR       keep the logs and settings in DIR (made if missing)\n"
                          "  --device PATH    open the serial device PATH in place of Com 1 / Com 2, kept in\n"
                          "                   CorvaneDevice.txt beside the settings\n"
                          "  --device list    show the serial ports found and the choice in force\n"
                          "  --device numbered  go back to Com 1 / Com 2\n"
                          "  --baud RATE      line speed kept with the choice: 115200, 57600, 38400, 19200, 9600,\n"
                          "                   4800 or 2400 (the usual)\n"
                          "  --help, --version  show this or the version, and end\n"
                          "Without options it works in the folder it is started in, on Com 1 / Com 2 at 2400 baud.\n")
        .arg(programName);
}

CommandLine ending(const ProgramExit& exit)
{
    CommandLine line;
    line.exitStatus = exit.status;
    line.output = exit.out;
    line.complaint = exit.err;
    return line;
}

CommandLine refused(const QString& programName, const QString& why) { return ending(refusal(programName, why)); }

// A desktop entry cannot name the home folder but by "~", which no shell expands there.
QString withHomeFolder(const QString& folder)
{
    if (folder == QLatin1String("~"))
        return QDir::homePath();
    // Cutting only the "~" keeps the slash: "~/logs" becomes the home path followed by "/logs". A
    // form such as "~name" is passed on unchanged.
    if (folder.startsWith(QLatin1String("~/")))
        return QDir::homePath() + folder.mid(1);
    return folder;
}

} // namespace

CommandLine readCommandLine(int argc, char** argv, const QString& programName)
{
    QCommandLineParser parser;
    const QCommandLineOption data(QStringLiteral("data"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption device(QStringLiteral("device"), QString(), QStringLiteral("PATH|list|numbered"));
    const QCommandLineOption baud(QStringLiteral("baud"), QString(), QStringLiteral("RATE"));
    CommandLineForm form;
    form.qtOptions = true;
    form.optionsOnly = true;
    form.helpText = usage(programName);
    if (auto exit = readProgramCommandLine(parser, {data, device, baud}, argumentList(argc, argv), programName, form))
        return ending(*exit);

    CommandLine line;
    line.platformNamed = parser.isSet(QStringLiteral("platform"));
    if (parser.isSet(data)) {
        const QString given = parser.value(data);
        // An empty folder text means the start folder further on, so an empty value, as from an
        // unset shell variable, would pass for no --data at all.
        if (given.isEmpty())
            return refused(programName, QStringLiteral("--data needs a folder"));
        line.options.dataFolder = withHomeFolder(given);
    }
    if (parser.isSet(baud)) {
        const qint32 rate = baudFromText(parser.value(baud));
        // 0 marks a text outside the table here and "no speed given" in the options, so it must
        // not get through as a rate.
        if (rate == 0)
            return refused(programName, QStringLiteral("--baud must be one of ") + baudTableText());
        line.options.baudRate = rate;
    }
    bool listPorts = false;
    if (parser.isSet(device)) {
        const QString given = parser.value(device);
        if (given == QLatin1String("list")) {
            // Neither device field is set, so the listing shows the stored device; with --baud
            // 9600 beside it, it shows 9600 without storing it.
            listPorts = true;
        } else if (given == QLatin1String("numbered")) {
            line.options.numberedPorts = true;
        } else {
            if (!deviceFilePresent(given))
                return refused(programName, given + QStringLiteral(" is not a serial device here"));
            // The path is made absolute while the start folder is still the working one; once the
            // --data folder has been entered, a relative path would point somewhere else.
            line.options.device = stableDevicePath(QFileInfo(given).absoluteFilePath());
        }
    }
    if (listPorts) {
        // The choice in force is that of the data folder, with the other options applied.
        line.exitStatus = 0;
        line.output = portListingFor(line.options);
    }
    return line;
}

QString applyFolderOptions(const ProgramOptions& options)
{
    // The folder comes first, because the choice below is read and written in the working folder.
    if (!options.dataFolder.isEmpty()) {
        if (!QDir().mkpath(options.dataFolder))
            return QStringLiteral("cannot make the folder ") + options.dataFolder;
        if (!QDir::setCurrent(options.dataFolder))
            return QStringLiteral("cannot work in the folder ") + options.dataFolder;
    }
    // This test is keepsDeviceChoice the other way round, and the two must change together: were
    // they to differ, a choice could be listed without being stored.
    if (options.device.isEmpty() && !options.numberedPorts && options.baudRate == 0)
        return {};
    // Starting from the stored choice lets --baud alone keep the device, and --device alone keep
    // the speed.
    DeviceChoice choice = readDeviceChoice().value_or(DeviceChoice{});
    // For --device numbered the given device is empty, so this assignment is what clears the
    // stored one.
    if (!options.device.isEmpty() || options.numberedPorts)
        choice.device = options.device;
    // The usual speed goes in as 0 and another as itself: 2400 gives 0, 9600 gives 9600.
    if (options.baudRate != 0)
        choice.baudRate = options.baudRate == 2400 ? 0 : options.baudRate;
    try {
        writeDeviceChoice(choice);
    } catch (const RuntimeError& error) {
        return error.description();
    }
    return {};
}

bool keepsDeviceChoice(const ProgramOptions& options)
{
    return !options.device.isEmpty() || options.numberedPorts || options.baudRate != 0;
}

// Merges the options over the stored choice in memory only, so it shows what would be in force
// without writing anything. The folder is read by its path and not entered, since --device list
// comes here before applyFolderOptions has run.
QString portListingFor(const ProgramOptions& options)
{
    const QString folder = options.dataFolder.isEmpty() ? QStringLiteral(".") : options.dataFolder;
    DeviceChoice choice = readDeviceChoice(folder).value_or(DeviceChoice{});
    if (!options.device.isEmpty() || options.numberedPorts)
        choice.device = options.device;
    if (options.baudRate != 0)
        choice.baudRate = options.baudRate;
    return portListing(listedSerialPorts(), choice).join(u'\n') + u'\n';
}

// Looks only at what is named and opens no connection, so Qt may still fail to reach the display
// after a true result. A variable that is set but empty counts as missing.
bool hasDisplay(const CommandLine& line)
{
    if (line.platformNamed)
        return true;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    return false;
}

int runFromCommandLine(int argc, char** argv, bool demo)
{
    const QString name = demo ? QStringLiteral("corvane-demo") : QStringLiteral("corvane");
    CommandLine line = readCommandLine(argc, argv, name);
    // The test is for a status being present, not for its value: --help ends with 0 and must stop
    // here too.
    if (line.exitStatus)
        return printExit({*line.exitStatus, line.output, line.complaint});
    line.options.demo = demo;
    // A device choice is kept and shown; the window is for a run without one, and needs a
    // display before anything is made.
    const bool choiceOnly = keepsDeviceChoice(line.options);
    if (!choiceOnly && !hasDisplay(line))
        return printExit({1, QString(),
                          name + QStringLiteral(": no display to open the window on (DISPLAY and WAYLAND_DISPLAY "
                                                "are not set); corvane-logger logs without one\n")});
    if (const QString why = applyFolderOptions(line.options); !why.isEmpty())
        return printExit({2, QString(), name + QStringLiteral(": ") + why + u'\n'});
    // The folder has been entered and the choice stored by now, so default options suffice.
    // Passing line.options would look for a relative --data logs inside itself, as logs/logs.
    if (choiceOnly)
        return printExit({0, portListingFor(ProgramOptions{}), QString()});
    return runProgram(argc, argv, line.options);
}

} // namespace corvane
