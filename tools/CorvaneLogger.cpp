// corvane-logger: logs a mains monitor's readings into the daily logs without a window, for
// running as a service. The same routine as the window program's Start, so the same records.
#include "core/Clock.h"
#include "core/CorvaneModule.h"
#include "core/PrintableText.h"
#include "device/DeviceChoice.h"
#include "device/QtSerialLink.h"
#include "live/Weekday.h"
#include "logger/HeadlessLogger.h"
#include "logger/LoggerOptions.h"
#include "core/ProcessSignals.h"
#include "settings/SettingsFile.h"
#include "settings/Startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

using namespace corvane;

namespace {

enum ExitCode { Ok = 0, Failure = 1, Usage = 2 };

void printLine(std::FILE* to, const QString& text)
{
    const QByteArray bytes = (text + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), to);
    std::fflush(to);
}

void complain(const QString& text) { printLine(stderr, QStringLiteral("corvane-logger: ") + printableLine(text)); }

// The port and calibration as the window program's start-up leaves them, read from the
// settings file in the folder and never written back: the window program owns that file.
void loadSettingsReadOnly(CorvaneModule& module)
{
    SettingsValues values;
    if (const auto bytes = readSettingsFile())
        values = readSettings(*bytes, values).values;
    module.ComPort = values.ComPort;
    module.setCalibration(values.calibration);
    module.BaudRate = 2400; // what the window program's start-up runs at
}

} // namespace

int main(int argc, char** argv)
{
    const LoggerCommandLine commandLine = parseLoggerCommandLine(argumentList(argc, argv));
    if (!commandLine.options)
        return printExit(commandLine.exit);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-logger"));

    const LoggerOptions& options = *commandLine.options;
    if (!options.dataDir.isEmpty() && !QDir::setCurrent(options.dataDir)) {
        complain(QStringLiteral("cannot work in ") + options.dataDir + QStringLiteral(": no such folder"));
        return Usage;
    }

    CorvaneModule module;
    prepareErrorTexts(module);
    module.DayNames = standardDayNames();
    module.Live = UnitTables();
    loadSettingsReadOnly(module);
    if (options.port)
        module.ComPort = std::int16_t(options.port);
    if (options.baud)
        module.BaudRate = options.baud;

    SystemClock clock;
    QtSerialLink link;
    link.setAdvice(PortAdvice::Service);
    // The device named on the command line, else the folder's device-choice file as the window
    // program has it, unless the command line names the port; --baud overrides the file's speed.
    // A chosen device is the only one: while it is unplugged it is waited for, never replaced.
    DeviceChoice choice;
    if (!options.device.isEmpty())
        choice.device = options.device;
    else if (!options.port) {
        const DeviceChoiceFile read = readDeviceChoiceFile();
        choice = read.choice.value_or(DeviceChoice());
        if (!read.passedOver.isEmpty())
            complain(read.passedOver);
    }
    if (options.baud)
        choice.baudRate = options.baud;
    link.setDeviceChoice(choice);

    ProcessSignals signalsIn;
    if (!signalsIn.isValid()) {
        complain(QStringLiteral("cannot take SIGTERM, SIGINT and SIGHUP"));
        return Failure;
    }
    HeadlessLogger logger(module, link, clock, [](const QString& line) { printLine(stderr, line); });
    logger.setChosenByPath(!choice.device.isEmpty());
    logger.setDataFolder(QDir::currentPath());
    QObject::connect(&signalsIn, &ProcessSignals::endRequested, &logger, &HeadlessLogger::finish);
    QObject::connect(&signalsIn, &ProcessSignals::reopenRequested, &logger, &HeadlessLogger::reopen);
    QObject::connect(&logger, &HeadlessLogger::finished, &app, [](int status) { QCoreApplication::exit(status); });

    QTimer::singleShot(0, &logger, &HeadlessLogger::start);
    return app.exec();
}
