#pragma once
// The one way every Corvane program reads its command line, before its application object is
// made: the program adds its own options to a QCommandLineParser, and this adds --help and
// --version, parses, and says whether the program is to end at once. --help and --version end
// with status 0; an unknown option, an option without its value or a stray argument end with
// a message and status 2, as does a bad value the program finds (refusal()).
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvane {

// The end of a program before it has run: its status and what it prints.
struct ProgramExit {
    int status = 0;
    QString out; // for standard output
    QString err; // for standard error
};

// The version of the build, the project's version in CMake.
QString programVersion();

// A program's refusal of its command line: "name: why (see --help)", status 2.
ProgramExit refusal(const QString& programName, const QString& why);

// Adds options to parser and parses arguments (the program's name first). Nothing when the
// program is to run, with the parser holding the values. Positional arguments are left to the
// program, unless it takes none (optionsOnly: a stray argument is refused as unexpected, after
// --help and --version are answered). qtOptions: the options of Qt's own that a window program
// takes (-platform and the like), accepted and left for the application object. helpText: what
// --help prints, when the program words it itself; else the parser's help.
struct CommandLineForm {
    bool qtOptions = false;
    bool optionsOnly = false;
    QString helpText;
};
std::optional<ProgramExit> readProgramCommandLine(QCommandLineParser& parser, const QList<QCommandLineOption>& options,
                                                  const QStringList& arguments, const QString& programName,
                                                  const CommandLineForm& form = {});

// A program's command line that ends it at once with this exit: its own result type (one with
// an optional options and an exit), the options left unset.
template <typename CommandLine>
CommandLine endedBy(const ProgramExit& exit)
{
    CommandLine line;
    line.exit = exit;
    return line;
}

// Prints an exit's texts and gives its status, for a program's main().
int printExit(const ProgramExit& exit);

// The arguments of main() as Qt has them once the application object exists.
QStringList argumentList(int argc, char** argv);

} // namespace corvane
