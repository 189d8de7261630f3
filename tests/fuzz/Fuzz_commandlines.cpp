// The programs' command lines, one argument a line of the input. Every program reads its
// command line through readProgramCommandLine; corvane-logger's and corvane-serve's options
// come from parseLoggerCommandLine and parseServeCommandLine, and the window program's and
// corvane-dump's option sets are read here as those programs give them. Whatever the arguments, a program either runs with
// options it can run with, or ends at once: the help or the version on standard output with
// status 0, or a refusal on standard error with status 2 — never both, and never a crash.
// (corvane-report's command line has a target of its own, with its folder.)
#include "core/ProgramCommandLine.h"
#include "device/SerialLink.h"
#include "logger/LoggerOptions.h"
#include "serve/ServeOptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

using namespace corvane;

namespace {

bool inBaudTable(qint32 rate)
{
    for (const qint32 entry : kBaudTable)
        if (rate == entry)
            return true;
    return false;
}

void checkExit(const ProgramExit& exit)
{
    if (exit.status == 0 && (exit.out.isEmpty() || !exit.err.isEmpty()))
        std::abort();
    if (exit.status == 2 && (exit.err.isEmpty() || !exit.out.isEmpty()))
        std::abort();
    if (exit.status != 0 && exit.status != 2)
        std::abort();
}

void checkLogger(const QStringList& arguments)
{
    const LoggerCommandLine line = parseLoggerCommandLine(QStringList{QStringLiteral("corvane-logger")} + arguments);
    if (!line.options) {
        checkExit(line.exit);
        return;
    }
    const LoggerOptions& o = *line.options;
    if (o.port < 0 || o.port > 2 || (o.port != 0 && !o.device.isEmpty()) || (o.baud != 0 && !inBaudTable(o.baud)))
        std::abort();
}

void checkServe(const QStringList& arguments)
{
    const ServeCommandLine line = parseServeCommandLine(QStringList{QStringLiteral("corvane-serve")} + arguments,
                                                        QDir::tempPath());
    if (!line.options) {
        checkExit(line.exit);
        return;
    }
    const ServeOptions& o = *line.options;
    if (!QDir::isAbsolutePath(o.dataDir) || o.monitor.isEmpty() || o.monitor.size() > 64)
        std::abort();
    for (const QChar c : o.monitor)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_' && c != u'-')
            std::abort();
}

// An option set read through the common idiom: an exit is well formed, and a run leaves
// every option given with its value where it takes one.
void checkIdiom(const QStringList& arguments, const QString& program, const QList<QCommandLineOption>& options,
                const CommandLineForm& form)
{
    QCommandLineParser parser;
    const auto exit = readProgramCommandLine(parser, options, QStringList{program} + arguments, program, form);
    if (exit) {
        checkExit(*exit);
        return;
    }
    for (const QCommandLineOption& option : options)
        if (parser.isSet(option) && !option.valueName().isEmpty() && parser.values(option).isEmpty())
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList arguments = text.split(QLatin1Char('\n'));
    if (arguments.size() > 24)
        arguments.erase(arguments.begin() + 24, arguments.end());
    checkLogger(arguments);
    checkServe(arguments);

    // The window program's: Qt's own options taken as well, its help worded by itself.
    CommandLineForm window;
    window.qtOptions = true;
    window.helpText = QStringLiteral("Usage: corvane [--data DIR] [--device PATH|list|numbered] [--baud RATE]\n");
    checkIdiom(arguments, QStringLiteral("corvane"),
               {QCommandLineOption(QStringLiteral("data"), QString(), QStringLiteral("DIR")),
                QCommandLineOption(QStringLiteral("device"), QString(), QStringLiteral("PATH|list|numbered")),
                QCommandLineOption(QStringLiteral("baud"), QString(), QStringLiteral("RATE"))},
               window);
    // corvane-dump's: flags and options with defaults among them.
    checkIdiom(arguments, QStringLiteral("corvane-dump"),
               {QCommandLineOption(QStringLiteral("port"), QStringLiteral("port"), QStringLiteral("1|2")),
                QCommandLineOption(QStringLiteral("device"), QStringLiteral("device"), QStringLiteral("path")),
                QCommandLineOption(QStringLiteral("baud"), QStringLiteral("speed"), QStringLiteral("rate"), QStringLiteral("2400")),
                QCommandLineOption(QStringLiteral("file"), QStringLiteral("file"), QStringLiteral("file")),
                QCommandLineOption(QStringLiteral("simulate"), QStringLiteral("simulate")),
                QCommandLineOption(QStringLiteral("seed"), QStringLiteral("seed"), QStringLiteral("n"), QStringLiteral("1")),
                QCommandLineOption(QStringLiteral("list"), QStringLiteral("list"))},
               {});
    return 0;
}
