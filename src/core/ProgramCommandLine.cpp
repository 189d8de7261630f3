/*
 * Parses a program's arguments with QCommandLineParser and decides whether it is to run or end at
 * once. readProgramCommandLine registers the options, parses, then deals with errors, help,
 * version and stray arguments in that order. An ending comes back as a ProgramExit, built by
 * refusal for the errors, and printExit writes it out. An empty result means run, with the values
 * left in the parser.
 */
#include "core/ProgramCommandLine.h"

#include "core/PrintableText.h"

#include <cstdio>

#ifndef CORVANE_VERSION
#error "CORVANE_VERSION is set by the build from the project's version"
#endif

namespace corvane {

namespace {

// The options QGuiApplication and QApplication take themselves; valued ones first.
const char* const kQtValuedOptions[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                        "qmljsdebugger", "qwindowgeometry", "qwindowicon", "qwindowtitle",
                                        "session", "display", "geometry", "style", "stylesheet", "title"};
// Kept apart from the valued ones because a valued option takes the next argument with it, which a
// flag must leave alone.
const char* const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// h becomes -h and help becomes --help.
QString dashed(const QString& name) { return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name; }

// The option whose value is missing: QCommandLineParser takes whatever follows an option as
// its value, so only a valued option at the very end can lack one.
QString optionMissingItsValue(const QList<QCommandLineOption>& options, const QStringList& arguments)
{
    // The first argument is the program's name, so one alone holds no option.
    if (arguments.size() < 2)
        return {};
    const QString& last = arguments.last();
    for (const QCommandLineOption& option : options) {
        if (option.valueName().isEmpty())
            continue;
        // Both spellings count, since a single dash may also open a long name when Qt's options
        // are accepted; the message gives the usual form.
        for (const QString& name : option.names())
            if (last == dashed(name) || last == QStringLiteral("-") + name)
                return dashed(name);
    }
    return {};
}

} // namespace

QString programVersion() { return QStringLiteral(CORVANE_VERSION); }

ProgramExit refusal(const QString& programName, const QString& why)
{
    // A value given (a path) may hold a newline or a bidi override: one refusal, one line.
    return {2, QString(), programName + QStringLiteral(": ") + printableLine(why) + QStringLiteral(" (see --help)\n")};
}

std::optional<ProgramExit> readProgramCommandLine(QCommandLineParser& parser, const QList<QCommandLineOption>& options,
                                                  const QStringList& arguments, const QString& programName,
                                                  const CommandLineForm& form)
{
    // The names h, help, v and version must not be among the program's options: the parser does
    // not add an option whose name is already taken.
    parser.addOptions(options);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version."));
    parser.addOption(help);
    parser.addOption(version);
    if (form.qtOptions) {
        // Qt's own take one dash and whole words, as -platform offscreen.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        for (const char* name : kQtValuedOptions) {
            QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
        for (const char* name : kQtFlagOptions) {
            QCommandLineOption option(QString::fromLatin1(name), QString());
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
    }
    QStringList withName = arguments;
    // parse takes the first entry as the program's name and skips it, so an empty list is given
    // one.
    if (withName.isEmpty())
        withName << programName;
    if (!parser.parse(withName)) {
        // An unknown name is reported first. A missing value is looked for among the program's own
        // options only, so a -platform at the very end falls through to the parser's own text.
        if (!parser.unknownOptionNames().isEmpty())
            return refusal(programName,
                           QStringLiteral("unknown option \"%1\"").arg(dashed(parser.unknownOptionNames().first())));
        const QString missing = optionMissingItsValue(options, withName);
        if (!missing.isEmpty())
            return refusal(programName, missing + QStringLiteral(" needs a value"));
        return refusal(programName, parser.errorText());
    }
    // Help wins over version, and both win over a stray argument.
    if (parser.isSet(help)) {
        if (!form.helpText.isEmpty())
            return ProgramExit{0, form.helpText, QString()};
        QString text = parser.helpText();
        // While there is no application object, the parser writes this placeholder where the name
        // belongs.
        text.replace(QStringLiteral("<executable_name>"), programName);
        return ProgramExit{0, text, QString()};
    }
    if (parser.isSet(version))
        return ProgramExit{0, programName + u' ' + programVersion() + u'\n', QString()};
    if (form.optionsOnly && !parser.positionalArguments().isEmpty())
        return refusal(programName, QStringLiteral("unexpected argument: ") + parser.positionalArguments().join(u' '));
    return std::nullopt;
}

int printExit(const ProgramExit& exit)
{
    const QByteArray out = exit.out.toLocal8Bit();
    const QByteArray err = exit.err.toLocal8Bit();
    // Standard output is flushed before standard error is written, so the two texts keep their
    // order on a shared terminal.
    std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
    std::fflush(stdout);
    std::fwrite(err.constData(), 1, std::size_t(err.size()), stderr);
    std::fflush(stderr);
    return exit.status;
}

QStringList argumentList(int argc, char** argv)
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

} // namespace corvane
