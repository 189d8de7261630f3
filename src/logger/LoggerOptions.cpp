/*
 * Ends in one of two ways: with options filled in, or with an exit that says why the logger does
 * not run. The shared reader comes first and may end it for its own reasons; then the options are
 * checked against each other and one by one. Each failed check returns at once, so options are
 * handed back only when everything passed, and an option not given keeps its default.
 */
#include "logger/LoggerOptions.h"

#include "device/SerialLink.h"

#include <QCommandLineParser>

namespace corvane {

namespace {

const QString kProgram = QStringLiteral("corvane-logger");

LoggerCommandLine refused(const QString& why) { return endedBy<LoggerCommandLine>(refusal(kProgram, why)); }

} // namespace

LoggerCommandLine parseLoggerCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Logs a mains monitor's readings into the daily logs, exactly as the Corvane window does, "
        "without a window: for running as a service. It waits through an unplugged cable, or for a chosen "
        "device that is not plugged in yet, and logs on when the device is there, and never writes the "
        "settings file. Events go to standard error, one line each. SIGTERM or SIGINT ends it once what "
        "has come from the line is logged; SIGHUP logs that too, then reopens the port."));
    const QCommandLineOption data(QStringLiteral("data"),
                                  QStringLiteral("Folder of the daily logs and the settings (default: the working folder)."),
                                  QStringLiteral("dir"));
    const QCommandLineOption device(QStringLiteral("device"),
                                    QStringLiteral("Serial device to read, e.g. /dev/serial/by-id/usb-... or /dev/ttyUSB0."),
                                    QStringLiteral("path"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Serial port 1 (COM1) or 2 (COM2) (default: the one the settings name)."),
                                  QStringLiteral("1|2"));
    const QCommandLineOption baud(QStringLiteral("baud"),
                                  QStringLiteral("Line speed, one of ") + baudTableText() + QStringLiteral(" (default 2400)."),
                                  QStringLiteral("rate"));
    CommandLineForm form;
    form.optionsOnly = true;
    if (auto exit = readProgramCommandLine(parser, {data, device, port, baud}, arguments, kProgram, form))
        return endedBy<LoggerCommandLine>(*exit);
    if (parser.isSet(device) && parser.isSet(port))
        return refused(QStringLiteral("give --device or --port, not both"));

    LoggerOptions options;
    // isSet() tells an absent option from an empty one. An empty dataDir already means the working
    // folder, so --data with an empty value is refused rather than quietly taken as the default.
    if (parser.isSet(data)) {
        options.dataDir = parser.value(data);
        if (options.dataDir.isEmpty())
            return refused(QStringLiteral("--data needs a folder"));
    }
    if (parser.isSet(device)) {
        options.device = parser.value(device);
        if (options.device.isEmpty())
            return refused(QStringLiteral("--device needs a path"));
    }
    if (parser.isSet(port)) {
        // Compared as text because toInt() alone would also take forms such as "01" or "+2"; with
        // the spaces trimmed, " 2 " passes and gives 2.
        const QString text = parser.value(port).trimmed();
        if (text != QLatin1String("1") && text != QLatin1String("2"))
            return refused(QStringLiteral("--port must be 1 or 2"));
        options.port = text.toInt();
    }
    if (parser.isSet(baud)) {
        const qint32 rate = baudFromText(parser.value(baud));
        // Zero means a rate outside the table here but the default rate in LoggerOptions, so
        // letting it through would run a mistyped rate at 2400.
        if (rate == 0)
            return refused(QStringLiteral("--baud must be one of ") + baudTableText());
        options.baud = rate;
    }
    LoggerCommandLine line;
    line.options = options;
    return line;
}

} // namespace corvane
