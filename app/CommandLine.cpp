#include "CommandLine.h"

#include "core/RuntimeError.h"
#include "device/DeviceChoice.h"
#include "device/DeviceWatch.h"
#include "device/SerialLink.h"
#include "device/SerialPortMap.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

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
                          "Without options it works in the folder it is started in, on Com 1 / Com 2 at 2400 baud.\n")
        .arg(programName);
}

CommandLine refused(const QString& programName, const QString& why)
{
    CommandLine line;
    line.exitStatus = 2;
    line.complaint = programName + QStringLiteral(": ") + why + QStringLiteral(" (see --help)\n");
    return line;
}

// A desktop entry cannot name the home folder but by "~", which no shell expands there.
QString withHomeFolder(const QString& folder)
{
    if (folder == QLatin1String("~"))
        return QDir::homePath();
    if (folder.startsWith(QLatin1String("~/")))
        return QDir::homePath() + folder.mid(1);
    return folder;
}

} // namespace

CommandLine readCommandLine(int argc, char** argv, const QString& programName)
{
    CommandLine line;
    bool listPorts = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const bool hasValue = i + 1 < argc;
        auto value = [&] { return QString::fromLocal8Bit(argv[++i]); };
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            line.exitStatus = 0;
            line.output = usage(programName);
            return line;
        }
        if (std::strcmp(argument, "--data") == 0 || std::strcmp(argument, "--device") == 0
            || std::strcmp(argument, "--baud") == 0) {
            if (!hasValue)
                return refused(programName, QString::fromLatin1(argument) + QStringLiteral(" needs a value"));
            const QString given = value();
            if (std::strcmp(argument, "--data") == 0) {
                if (given.isEmpty())
                    return refused(programName, QStringLiteral("--data needs a folder"));
                line.options.dataFolder = withHomeFolder(given);
            } else if (std::strcmp(argument, "--baud") == 0) {
                const qint32 rate = baudFromText(given);
                if (rate == 0)
                    return refused(programName, QStringLiteral("--baud must be one of ") + baudTableText());
                line.options.baudRate = rate;
            } else if (given == QLatin1String("list")) {
                listPorts = true;
            } else if (given == QLatin1String("numbered")) {
                line.options.numberedPorts = true;
                line.options.device.clear();
            } else {
                if (!deviceFilePresent(given))
                    return refused(programName, given + QStringLiteral(" is not a serial device here"));
                line.options.device = stableDevicePath(QFileInfo(given).absoluteFilePath());
                line.options.numberedPorts = false;
            }
        }
    }
    if (listPorts) {
        // The choice in force is that of the data folder, once the other options are in it.
        const QString folder = line.options.dataFolder.isEmpty() ? QStringLiteral(".") : line.options.dataFolder;
        DeviceChoice choice = readDeviceChoice(folder).value_or(DeviceChoice{});
        if (!line.options.device.isEmpty() || line.options.numberedPorts)
            choice.device = line.options.device;
        if (line.options.baudRate != 0)
            choice.baudRate = line.options.baudRate;
        line.exitStatus = 0;
        line.output = portListing(listedSerialPorts(), choice).join(u'\n') + u'\n';
    }
    return line;
}

QString applyFolderOptions(const ProgramOptions& options)
{
    if (!options.dataFolder.isEmpty()) {
        if (!QDir().mkpath(options.dataFolder))
            return QStringLiteral("cannot make the folder ") + options.dataFolder;
        if (!QDir::setCurrent(options.dataFolder))
            return QStringLiteral("cannot work in the folder ") + options.dataFolder;
    }
    if (options.device.isEmpty() && !options.numberedPorts && options.baudRate == 0)
        return {};
    DeviceChoice choice = readDeviceChoice().value_or(DeviceChoice{});
    if (!options.device.isEmpty() || options.numberedPorts)
        choice.device = options.device;
    if (options.baudRate != 0)
        choice.baudRate = options.baudRate == 2400 ? 0 : options.baudRate;
    try {
        writeDeviceChoice(choice);
    } catch (const RuntimeError& error) {
        return error.description();
    }
    return {};
}

int runFromCommandLine(int argc, char** argv, bool demo)
{
    const QString name = demo ? QStringLiteral("corvane-demo") : QStringLiteral("corvane");
    CommandLine line = readCommandLine(argc, argv, name);
    if (line.exitStatus) {
        std::fputs(line.output.toLocal8Bit().constData(), stdout);
        std::fputs(line.complaint.toLocal8Bit().constData(), stderr);
        return *line.exitStatus;
    }
    line.options.demo = demo;
    if (const QString why = applyFolderOptions(line.options); !why.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(why));
        return 2;
    }
    return runProgram(argc, argv, line.options);
}

} // namespace corvane
