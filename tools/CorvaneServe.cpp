// corvane-serve: follows a data folder read-only and publishes every circuit to an MQTT broker
// and Home Assistant. It never opens the serial port and never writes the folder.
#include "core/Clock.h"
#include "core/ProgramCommandLine.h"
#include "core/ProcessSignals.h"
#include "serve/ServeOptions.h"
#include "serve/ServeProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

using namespace corvane;

namespace {

enum ExitCode { Failure = 1, Usage = 2 };

void printLine(std::FILE* to, const QString& text)
{
    const QByteArray bytes = (text + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), to);
    std::fflush(to);
}

} // namespace

int main(int argc, char** argv)
{
    const ServeCommandLine commandLine = parseServeCommandLine(argumentList(argc, argv), QDir::currentPath());
    if (!commandLine.options)
        return printExit(commandLine.exit);
    // Qt's own event dispatcher rather than GLib's: a fast line wakes this program hundreds of
    // times a second, and each turn of GLib's loop costs more for the same sockets and timers.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-serve"));
    QCoreApplication::setApplicationVersion(programVersion());
    ProcessSignals signalsIn;
    if (!signalsIn.isValid()) {
        printLine(stderr, QStringLiteral("corvane-serve: cannot take SIGTERM, SIGINT and SIGHUP"));
        return Failure;
    }
    SystemClock clock;
    // Event lines as the logger prints them: the date and time, then what happened.
    // Alert lines carry the alert's own time (a record's, or the clock's for no data).
    ServeProgram program(
        *commandLine.options, clock,
        [&clock](const QString& text) {
            const QDateTime now = clock.now();
            printLine(stderr, dateText(now) + u' ' + timeText(now) + u' ' + text);
        },
        [](const QString& alertLine) { printLine(stderr, alertLine); });
    QString error;
    if (!program.start(&error)) {
        printLine(stderr, QStringLiteral("corvane-serve: ") + error);
        return Usage;
    }
    QObject::connect(&signalsIn, &ProcessSignals::endRequested, &program, &ServeProgram::finish);
    QObject::connect(&signalsIn, &ProcessSignals::reopenRequested, &program, &ServeProgram::reload);
    QObject::connect(&program, &ServeProgram::finished, &app, [](int status) { QCoreApplication::exit(status); });
    return app.exec();
}
